// Draws the application icon from the pet's resting frame as its window shows it (the face
// filled black): the figure cropped to what it paints, enlarged by the largest whole number of
// pixels per cell that fits, centred on a transparent square, written as a PNG.
// Usage: make_icon SIZE FILE

#include <cairo.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <string_view>
#include <vector>

#include "clips/ClipLibrary.h"
#include "platform/linux/WindowShape.h"
#include "render/Canvas.h"
#include "render/Image.h"
#include "render/Look.h"
#include "render/Outfit.h"

namespace {

using namespace pimsel;

struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
  int width() const { return right - left; }
  int height() const { return bottom - top; }
};

// The smallest box around the pixels `picture` paints; empty when it paints none.
Box paintedBox(const Bitmap& picture) {
  Box box{picture.width, picture.height, 0, 0};
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      if (picture.pixel(x, y)[3] == 0) continue;
      box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
             std::max(box.bottom, y + 1)};
    }
  }
  return box;
}

}  // namespace

int main(int argc, char** argv) {
  int size = 0;
  const std::string_view sizeText = argc == 3 ? argv[1] : "";
  const auto [end, problem] =
      std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), size);
  if (argc != 3 || problem != std::errc() || end != sizeText.data() + sizeText.size() ||
      size < 16 || size > 1024) {
    std::cerr << "usage: make_icon SIZE FILE (SIZE from 16 to 1024)\n";
    return 2;
  }
  const ImageRef rest = dress(buildClipLibrary().restImage, Look{});
  // One pixel per cell first, to learn the figure's extent in cells.
  const Box cells = paintedBox(bitmap(rest, 1 / cellPt));
  if (cells.width() <= 0) {
    std::cerr << "make_icon: the resting frame paints nothing\n";
    return 1;
  }
  const int perCell = std::max(1, size / std::max(cells.width(), cells.height()));
  const Bitmap picture = bitmap(rest, perCell / cellPt);
  const Box box = paintedBox(picture);
  std::vector<std::uint8_t> alpha(std::size_t(picture.width) * picture.height);
  for (std::size_t i = 0; i < alpha.size(); ++i)
    alpha[i] = picture.rgba[i * 4 + 3];
  const WindowShape shape = WindowShape::of(alpha, picture.width, picture.height);
  const int width = std::min(box.width(), size), height = std::min(box.height(), size);

  cairo_surface_t* icon = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_surface_flush(icon);
  unsigned char* data = cairo_image_surface_get_data(icon);
  const int stride = cairo_image_surface_get_stride(icon);
  const int left = (size - width) / 2, top = (size - height) / 2;
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + std::ptrdiff_t(top + y) * stride);
    for (int x = 0; x < width; ++x) {
      // Both are premultiplied; cairo keeps native-endian ARGB words. Inside the window's
      // shape the picture lies on its opaque black, which keeps the colour and makes it opaque.
      const std::uint8_t* p = picture.pixel(box.left + x, box.top + y);
      const std::uint32_t opacity = shape.contains(box.left + x, box.top + y) ? 255 : p[3];
      row[left + x] = opacity << 24 | std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
    }
  }
  cairo_surface_mark_dirty(icon);
  const cairo_status_t status = cairo_surface_write_to_png(icon, argv[2]);
  cairo_surface_destroy(icon);
  if (status != CAIRO_STATUS_SUCCESS) {
    std::cerr << "make_icon: cannot write " << argv[2] << ": " << cairo_status_to_string(status)
              << "\n";
    return 1;
  }
  return 0;
}
