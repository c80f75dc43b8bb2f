/*
 * Builds a one-bit mask of a picture from its opacities and answers lookups in it. Pixels are
 * first split into picture and unseen, then a flood from the border marks the unseen ones it
 * reaches as outside; whatever is not outside becomes a set bit, which fills enclosed holes. The
 * ARGB entry point only extracts the alpha and hands over to the same path. Packing and lookup
 * must agree on row padding and bit order.
 */
#include "platform/linux/WindowShape.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <utility>

namespace pimsel {

WindowShape WindowShape::of(std::span<const std::uint8_t> alpha, int width, int height) {
  assert(width >= 0 && height >= 0 && alpha.size() >= std::size_t(width) * std::size_t(height));
  WindowShape shape;
  shape.m_width = width;
  shape.m_height = height;
  // Rounded up: a row of 10 pixels takes 2 bytes.
  shape.m_bytesPerRow = (width + 7) / 8;
  const std::size_t count = std::size_t(width) * std::size_t(height);
  // Leaves before the border seeding, which would index pixels that do not exist.
  if (count == 0) return shape;

  // Flood the see-through pixels in from the border, a run of a row at a time, spreading only
  // to the rows above and below: a transparent pixel that touches the outside only at a corner
  // is still a hole in the face.
  enum : std::uint8_t { unseen, picture, outside };
  std::vector<std::uint8_t> mark(count);
  for (std::size_t i = 0; i < count; ++i)
    mark[i] = alpha[i] >= opaqueAlpha ? picture : unseen;
  const auto at = [width](int x, int y) {
    return std::size_t(y) * std::size_t(width) + std::size_t(x);
  };
  // An explicit stack instead of recursion, so a large frame cannot exhaust the call stack.
  std::vector<std::pair<int, int>> seeds;
  for (int x = 0; x < width; ++x) {
    seeds.emplace_back(x, 0);
    seeds.emplace_back(x, height - 1);
  }
  for (int y = 0; y < height; ++y) {
    seeds.emplace_back(0, y);
    seeds.emplace_back(width - 1, y);
  }
  while (!seeds.empty()) {
    const auto [x, y] = seeds.back();
    seeds.pop_back();
    // Corners are seeded twice and a run can be reached from several sides; seeds already marked,
    // or lying on the picture, are dropped here.
    if (mark[at(x, y)] != unseen) continue;
    int left = x;
    while (left > 0 && mark[at(left - 1, y)] == unseen)
      --left;
    int right = x;
    while (right + 1 < width && mark[at(right + 1, y)] == unseen)
      ++right;
    // Marking the whole run at once means no pixel is filled twice, so the flood ends.
    std::fill(mark.begin() + std::ptrdiff_t(at(left, y)),
              mark.begin() + std::ptrdiff_t(at(right, y)) + 1, std::uint8_t(outside));
    // One seed per run of unseen pixels next to this run.
    for (const int row : {y - 1, y + 1}) {
      if (row < 0 || row >= height) continue;
      bool inRun = false;
      for (int column = left; column <= right; ++column) {
        const bool open = mark[at(column, row)] == unseen;
        // For neighbours open, open, picture, open this pushes two seeds, at the first and the
        // fourth; each later widens to its full run, even beyond this one.
        if (open && !inRun) seeds.emplace_back(column, row);
        inRun = open;
      }
    }
  }

  shape.m_bits.assign(std::size_t(shape.m_bytesPerRow) * std::size_t(height), 0);
  std::uint8_t* byte = shape.m_bits.data();
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = &mark[at(0, y)];
    for (int x = 0; x < width; x += 8, ++byte) {
      // The last byte of a row may cover fewer than 8 pixels. Its spare bits stay zero, so equal
      // outlines also compare equal byte for byte.
      const int pixels = std::min(8, width - x);
      unsigned bits = 0;
      for (int bit = 0; bit < pixels; ++bit)
        bits |= unsigned(row[x + bit] != outside) << bit;
      *byte = std::uint8_t(bits);
    }
  }
  return shape;
}

WindowShape WindowShape::ofArgb(const unsigned char* pixels, int width, int height, int stride) {
  std::vector<std::uint8_t> alpha(std::size_t(width) * std::size_t(height));
  for (int y = 0; y < height; ++y) {
    // Rows are found by stride, which may exceed the pixels' own width. Reading whole words puts
    // alpha in the top 8 bits whatever the byte order.
    const auto* row = reinterpret_cast<const std::uint32_t*>(pixels + std::size_t(y) * stride);
    for (int x = 0; x < width; ++x)
      alpha[std::size_t(y) * std::size_t(width) + std::size_t(x)] = std::uint8_t(row[x] >> 24);
  }
  return of(alpha, width, height);
}

bool WindowShape::contains(int x, int y) const {
  // Also keeps an empty shape from indexing its empty bits.
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return false;
  const std::uint8_t byte =
      m_bits[std::size_t(y) * std::size_t(m_bytesPerRow) + std::size_t(x / 8)];
  // For x = 10 this tests bit 2 of the row's second byte.
  return (byte >> (x % 8)) & 1u;
}

}  // namespace pimsel
