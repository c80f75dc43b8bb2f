#pragma once

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "render/Color.h"

typedef struct _cairo cairo_t;

namespace pimsel {

// A rectangle on the canvas, in points (origin top-left, y downward).
struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const Rect&) const = default;
};

// Whether a fill is painted with the destination's default antialiasing or hard-edged.
enum class Smoothing : std::uint8_t { standard, off };

struct Bitmap;
class Image;

// Images are shared and compared by identity: the outfit caches key on the object.
using ImageRef = std::shared_ptr<const Image>;

// An immutable, canvas-sized picture with a transparent background. It keeps its drawing
// procedure (a display list) rather than pixels, so it can be painted at any density.
class Image {
 public:
  // A display list keeps its rectangles and colours in single precision: cell edges and
  // palette values need no more, and the display lists of the constant pictures are the
  // largest part of the pet's own memory, half the size this way.
  struct StoredRect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    StoredRect() = default;
    StoredRect(double left, double top, double across, double down)
        : x(float(left)), y(float(top)), width(float(across)), height(float(down)) {}
    StoredRect(const Rect& rect) : StoredRect(rect.x, rect.y, rect.width, rect.height) {}
    operator Rect() const { return Rect{x, y, width, height}; }
    bool operator==(const StoredRect&) const = default;
    // Equal to a rectangle that would be stored as this one.
    bool operator==(const Rect& rect) const { return *this == StoredRect(rect); }
  };
  struct StoredColor {
    float red = 0;
    float green = 0;
    float blue = 0;
    float alpha = 1;
    StoredColor() = default;
    StoredColor(const Color& color)
        : red(float(color.red)),
          green(float(color.green)),
          blue(float(color.blue)),
          alpha(float(color.alpha)) {}
    operator Color() const { return Color{red, green, blue, alpha}; }
    bool operator==(const StoredColor&) const = default;
    bool operator==(const Color& color) const { return *this == StoredColor(color); }
  };
  struct Fill {
    StoredRect rect;
    StoredColor color;
    Smoothing smoothing = Smoothing::off;
  };
  // Makes the rectangle fully transparent (the "clear" compositing operation).
  struct Clear {
    StoredRect rect;
    Smoothing smoothing = Smoothing::off;
  };
  // Paints another image over the whole canvas, source-over.
  struct DrawImage {
    ImageRef image;
  };
  // Shows a bitmap stretched over the whole canvas with interpolation off.
  struct DrawBitmap {
    std::shared_ptr<const Bitmap> bitmap;
  };
  using Op = std::variant<Fill, Clear, DrawImage, DrawBitmap>;

  static ImageRef make(std::vector<Op> ops);

  const std::vector<Op>& ops() const { return m_ops; }

  // Paints the display list into `cr`, whose user space must be in canvas points.
  void paint(cairo_t* cr) const;

  // The list is kept at its exact length: the painter's vector grows by doubling, and the
  // constant pictures alone would otherwise hold several hundred kilobytes of slack.
  explicit Image(std::vector<Op> ops) : m_ops(std::move(ops)) { m_ops.shrink_to_fit(); }

 private:
  std::vector<Op> m_ops;
};

// An RGBA raster: 8 bits per channel, bytes in the order red, green, blue, alpha, with the
// colour premultiplied by alpha; rows top to bottom without padding.
struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;

  const std::uint8_t* pixel(int x, int y) const { return &rgba[(std::size_t(y) * width + x) * 4]; }
  std::uint8_t* pixel(int x, int y) { return &rgba[(std::size_t(y) * width + x) * 4]; }
};

// The image painted into a bitmap of truncate(42.5 × scale) by truncate(28.75 × scale)
// pixels, stretched to fit, with interpolation off.
Bitmap bitmap(const ImageRef& image, double scale);

}  // namespace pimsel
