#include "platform/linux/WindowShape.h"

#include <cassert>

namespace pimsel {

WindowShape WindowShape::of(std::span<const std::uint8_t> alpha, int width, int height) {
  assert(width >= 0 && height >= 0 && alpha.size() >= std::size_t(width) * std::size_t(height));
  WindowShape shape;
  shape.m_width = width;
  shape.m_height = height;
  shape.m_bytesPerRow = (width + 7) / 8;
  const std::size_t count = std::size_t(width) * std::size_t(height);
  if (count == 0) return shape;

  // Flood the see-through pixels in from the border, four neighbours at a time: a transparent
  // pixel that touches the outside only at a corner is still a hole in the face.
  std::vector<bool> outside(count, false);
  std::vector<std::size_t> pending;
  auto reach = [&](int x, int y) {
    const std::size_t at = std::size_t(y) * std::size_t(width) + std::size_t(x);
    if (outside[at] || alpha[at] >= opaqueAlpha) return;
    outside[at] = true;
    pending.push_back(at);
  };
  for (int x = 0; x < width; ++x) {
    reach(x, 0);
    reach(x, height - 1);
  }
  for (int y = 0; y < height; ++y) {
    reach(0, y);
    reach(width - 1, y);
  }
  while (!pending.empty()) {
    const std::size_t at = pending.back();
    pending.pop_back();
    const int x = int(at % std::size_t(width));
    const int y = int(at / std::size_t(width));
    if (x > 0) reach(x - 1, y);
    if (x + 1 < width) reach(x + 1, y);
    if (y > 0) reach(x, y - 1);
    if (y + 1 < height) reach(x, y + 1);
  }

  shape.m_bits.assign(std::size_t(shape.m_bytesPerRow) * std::size_t(height), 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (outside[std::size_t(y) * std::size_t(width) + std::size_t(x)]) continue;
      shape.m_bits[std::size_t(y) * std::size_t(shape.m_bytesPerRow) + std::size_t(x / 8)] |=
          std::uint8_t(1u << (x % 8));
    }
  }
  return shape;
}

bool WindowShape::contains(int x, int y) const {
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return false;
  const std::uint8_t byte =
      m_bits[std::size_t(y) * std::size_t(m_bytesPerRow) + std::size_t(x / 8)];
  return (byte >> (x % 8)) & 1u;
}

}  // namespace pimsel
