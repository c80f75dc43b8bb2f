#include "platform/linux/PixelDamage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace pimsel {
namespace {

// Pictures of 6 × 4 pixels, rows padded to 8 pixels as a stride may be.
constexpr int width = 6;
constexpr int height = 4;
constexpr int stride = 8 * 4;

struct Picture {
  std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(8 * height, 0xFF000000u);
  void set(int x, int y, std::uint32_t value) {
    pixels[std::size_t(y) * 8 + std::size_t(x)] = value;
  }
  const std::uint8_t* bytes() const { return reinterpret_cast<const std::uint8_t*>(pixels.data()); }
};

std::optional<ScreenRect> between(const Picture& before, const Picture& after) {
  return changedRect(before.bytes(), after.bytes(), width, height, stride);
}

TEST(PixelDamage, SamePicturesChangeNothing) {
  Picture before;
  Picture after;
  // Padding beyond the width is no part of the picture.
  after.set(7, 2, 0x12345678u);
  EXPECT_EQ(between(before, after), std::nullopt);
}

TEST(PixelDamage, BoundsEveryChangedPixel) {
  Picture before;
  Picture one = before;
  one.set(5, 3, 0xFFFFFFFFu);
  EXPECT_EQ(between(before, one), (ScreenRect{5, 3, 1, 1}));
  // Separate changes in separate rows: one rectangle around them all, the widest row's
  // columns set by a row that is not the first.
  Picture spread = before;
  spread.set(3, 0, 0xFF00FF00u);
  spread.set(1, 2, 0xFF0000FFu);
  spread.set(4, 2, 0xFF0000FFu);
  EXPECT_EQ(between(before, spread), (ScreenRect{1, 0, 4, 3}));
  // Only the alpha byte differs.
  Picture alpha = before;
  alpha.set(0, 1, 0x00000000u);
  EXPECT_EQ(between(before, alpha), (ScreenRect{0, 1, 1, 1}));
  Picture all = before;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      all.set(x, y, 0u);
  EXPECT_EQ(between(before, all), (ScreenRect{0, 0, width, height}));
}

}  // namespace
}  // namespace pimsel
