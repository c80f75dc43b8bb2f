#include <cmath>
#include <cstdint>
#include <memory>

#include "render/GridImage.h"
#include "render/Outfit.h"
#include "render/Palette.h"

namespace pimsel {
namespace {

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
};

// `from` moved towards `to` by the share t, as 8-bit channels.
Rgb mix(const Color& from, const Color& to, double t) {
  const auto channel = [t](double start, double target) {
    return static_cast<std::uint8_t>(std::trunc(((target - start) * t + start) * 255));
  };
  return Rgb{channel(from.red, to.red), channel(from.green, to.green), channel(from.blue, to.blue)};
}

std::uint8_t unpremultiply(std::uint8_t channel, std::uint8_t alpha) {
  return static_cast<std::uint8_t>(std::min(255, (channel * 255 + alpha / 2) / alpha));
}

std::uint8_t premultiply(std::uint8_t channel, std::uint8_t alpha) {
  return static_cast<std::uint8_t>((channel * alpha + 127) / 255);
}

}  // namespace

ImageRef reddened(const ImageRef& image, int level) {
  auto pixels = std::make_shared<Bitmap>(bitmap(image, 2));
  const double t = level / 3.0;
  const Rgb body = mix(claudeOrange, lowBatteryRed, t);
  const Rgb shade = mix(claudeShade, lowBatteryShade, t);

  std::uint8_t* p = pixels->rgba.data();
  const std::uint8_t* end = p + pixels->rgba.size();
  for (; p != end; p += 4) {
    const std::uint8_t alpha = p[3];
    if (alpha <= 128) continue;
    // The bitmap is premultiplied; the colour test and the targets are straight colours, so a
    // partly covered pixel is judged by its colour and gets the target at its own coverage.
    const double red = unpremultiply(p[0], alpha) / 255.0;
    const double green = unpremultiply(p[1], alpha) / 255.0;
    const double blue = unpremultiply(p[2], alpha) / 255.0;
    if (!(red > 0.6 && green >= 0.3 && green <= 0.55 && blue < 0.45)) continue;
    const Rgb& target = red < 0.78 ? shade : body;
    p[0] = premultiply(target.red, alpha);
    p[1] = premultiply(target.green, alpha);
    p[2] = premultiply(target.blue, alpha);
  }

  Painter painter;
  painter.drawBitmap(std::move(pixels));
  return painter.finish();
}

}  // namespace pimsel
