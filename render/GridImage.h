#pragma once

#include <optional>
#include <vector>

#include "render/Canvas.h"
#include "render/Color.h"
#include "render/Grid.h"
#include "render/Image.h"

namespace pimsel {

// An image that paints `grid` as hard-edged cells; "E" and unknown characters stay empty.
ImageRef draw(const Grid& grid);

// Builds an image's display list. Fills start with the destination's default smoothing;
// once a glyph or Grid has been painted every later fill is hard-edged, as a drawing
// context whose antialiasing a glyph switched off would paint them.
class Painter {
 public:
  // An opaque fill, source-over.
  void fill(const Rect& rect, const Color& color);
  // Makes the rectangle fully transparent.
  void clear(const Rect& rect);
  // Paints `glyph` with its top-left corner at (x, y) and cells of px points. X cells take
  // `color` when one is given; every other character keeps its palette colour.
  void drawGlyph(const Grid& glyph, double x, double y, double px = cellPt,
                 std::optional<Color> color = {});
  // Paints a full Grid cell for cell (a glyph of cellPt cells at the origin).
  void drawGrid(const Grid& grid);
  // Paints another image over the whole canvas.
  void drawImage(ImageRef image);
  // Shows a bitmap stretched over the whole canvas.
  void drawBitmap(std::shared_ptr<const Bitmap> bitmap);

  Smoothing smoothing() const { return m_smoothing; }

  // The finished image; the painter is left empty.
  ImageRef finish();

 private:
  std::vector<Image::Op> m_ops;
  Smoothing m_smoothing = Smoothing::standard;
};

}  // namespace pimsel
