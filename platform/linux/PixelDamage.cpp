/*
 * Finds the bounding box of the pixels that differ by trimming equal rows from the top and bottom,
 * then narrowing the columns over the rows that remain.
 */
#include "platform/linux/PixelDamage.h"

#include <algorithm>
#include <cstring>

namespace pimsel {

std::optional<ScreenRect> changedRect(const std::uint8_t* before, const std::uint8_t* after,
                                      int width, int height, int stride) {
  const auto row = [stride](const std::uint8_t* picture, int y) {
    return picture + std::size_t(y) * std::size_t(stride);
  };
  const std::size_t rowBytes = std::size_t(width) * 4;
  int top = 0;
  while (top < height && std::memcmp(row(before, top), row(after, top), rowBytes) == 0)
    ++top;
  if (top == height) return std::nullopt;
  int bottom = height - 1;
  // Row `top` is known to differ, so this stops there at the latest without a bounds check.
  while (std::memcmp(row(before, bottom), row(after, bottom), rowBytes) == 0)
    --bottom;
  int left = width;
  int right = -1;
  for (int y = top; y <= bottom; ++y) {
    const auto* a = reinterpret_cast<const std::uint32_t*>(row(before, y));
    const auto* b = reinterpret_cast<const std::uint32_t*>(row(after, y));
    int x = 0;
    // Only columns outside the box so far are compared: with `left` 5, a row first differing at 7
    // leaves it at 5.
    while (x < left && a[x] == b[x])
      ++x;
    left = std::min(left, x);
    int last = width - 1;
    while (last > right && a[last] == b[last])
      --last;
    right = std::max(right, last);
  }
  return ScreenRect{left, top, right - left + 1, bottom - top + 1};
}

}  // namespace pimsel
