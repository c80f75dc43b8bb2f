#pragma once

namespace pimsel {

// An sRGB colour with components from 0 to 1, straight (not premultiplied) alpha.
struct Color {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;
  bool operator==(const Color&) const = default;
};

constexpr Color grey(double white) {
  return Color{white, white, white, 1};
}

}  // namespace pimsel
