/*
 * Replays an image's display list through cairo and moves pixels between cairo's 32-bit words and
 * Bitmap's bytes. bitmap() makes a surface, scales it so that user space is in canvas points and
 * calls paint(), which runs the ops in list order and calls itself for nested images. Bitmaps
 * shown by an op come in through surfaceFromBitmap(). Both formats are premultiplied, so the
 * conversions only reorder channels.
 */
#include "render/Image.h"

#include <cairo.h>

#include <cmath>
#include <cstring>

#include "render/Canvas.h"

namespace pimsel {
namespace {

cairo_antialias_t antialiasFor(Smoothing smoothing) {
  return smoothing == Smoothing::off ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_DEFAULT;
}

// Antialiasing is context state left over from the previous op, so it is set for each fill.
// cairo_fill() also empties the path, which keeps rectangles from piling up.
void fillRect(cairo_t* cr, const Rect& r, Smoothing smoothing) {
  cairo_set_antialias(cr, antialiasFor(smoothing));
  cairo_rectangle(cr, r.x, r.y, r.width, r.height);
  cairo_fill(cr);
}

// cairo keeps premultiplied ARGB in native-endian 32-bit words.
cairo_surface_t* surfaceFromBitmap(const Bitmap& source) {
  // The caller owns the returned surface and must destroy it.
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, source.width, source.height);
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < source.height; ++y) {
    // The stride counts bytes, so the row offset is added before the cast to 32-bit words.
    auto* row = reinterpret_cast<std::uint32_t*>(data + std::ptrdiff_t(y) * stride);
    for (int x = 0; x < source.width; ++x) {
      const std::uint8_t* p = source.pixel(x, y);
      // Bytes 217, 119, 87, 255 become the word 0xFFD97757.
      row[x] = (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[0]) << 16) |
               (std::uint32_t(p[1]) << 8) | std::uint32_t(p[2]);
    }
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}

}  // namespace

ImageRef Image::make(std::vector<Op> ops) {
  return std::make_shared<const Image>(std::move(ops));
}

void Image::paint(cairo_t* cr) const {
  cairo_save(cr);
  for (const Op& op : m_ops) {
    if (const auto* fill = std::get_if<Fill>(&op)) {
      cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
      cairo_set_source_rgba(cr, fill->color.red, fill->color.green, fill->color.blue,
                            fill->color.alpha);
      fillRect(cr, fill->rect, fill->smoothing);
    } else if (const auto* clear = std::get_if<Clear>(&op)) {
      cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
      fillRect(cr, clear->rect, clear->smoothing);
    } else if (const auto* draw = std::get_if<DrawImage>(&op)) {
      // A group keeps the inner image's clears from punching through what lies below.
      cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
      cairo_push_group(cr);
      draw->image->paint(cr);
      // Popping the group also brings back the state from before the push, so OVER is in force for
      // the paint below.
      cairo_pop_group_to_source(cr);
      cairo_paint(cr);
    } else if (const auto* shown = std::get_if<DrawBitmap>(&op)) {
      const Bitmap& b = *shown->bitmap;
      // An empty bitmap would make the scale below divide by zero.
      if (b.width <= 0 || b.height <= 0) continue;
      cairo_surface_t* surface = surfaceFromBitmap(b);
      cairo_save(cr);
      cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
      // The axes scale separately because truncation can change the proportions: an 85 by 57
      // bitmap gets 42.5 / 85 = 0.5 across but 28.75 / 57, about 0.504, down.
      cairo_scale(cr, canvasWidth / b.width, canvasHeight / b.height);
      cairo_set_source_surface(cr, surface, 0, 0);
      // The filter belongs to the source pattern, so it has to be set after the source.
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
      cairo_paint(cr);
      cairo_restore(cr);
      cairo_surface_destroy(surface);
    }
  }
  cairo_restore(cr);
}

Bitmap bitmap(const ImageRef& image, double scale) {
  Bitmap result;
  result.width = static_cast<int>(std::trunc(canvasWidth * scale));
  result.height = static_cast<int>(std::trunc(canvasHeight * scale));
  result.rgba.assign(std::size_t(result.width) * result.height * 4, 0);
  if (result.width <= 0 || result.height <= 0) return result;

  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, result.width, result.height);
  cairo_t* cr = cairo_create(surface);
  // Uses the truncated size, not `scale`: at scale 2 the height 57.5 becomes 57 pixels, and 57 /
  // 28.75 still fits the whole canvas in.
  cairo_scale(cr, result.width / canvasWidth, result.height / canvasHeight);
  image->paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);

  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < result.height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t(y) * stride);
    for (int x = 0; x < result.width; ++x) {
      const std::uint32_t argb = row[x];
      std::uint8_t* p = result.pixel(x, y);
      p[0] = static_cast<std::uint8_t>(argb >> 16);
      p[1] = static_cast<std::uint8_t>(argb >> 8);
      p[2] = static_cast<std::uint8_t>(argb);
      p[3] = static_cast<std::uint8_t>(argb >> 24);
    }
  }
  cairo_surface_destroy(surface);
  return result;
}

}  // namespace pimsel
