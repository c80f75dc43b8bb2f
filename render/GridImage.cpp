#include "render/GridImage.h"

#include <utility>

#include "render/Palette.h"

namespace pimsel {
namespace {

// The colour a glyph character paints: X takes the override when there is one.
std::optional<Color> glyphColor(char ch, const std::optional<Color>& override) {
  if (ch == 'X' && override) return override;
  return paletteColor(ch);
}

}  // namespace

ImageRef draw(const Grid& grid) {
  Painter painter;
  painter.drawGrid(grid);
  return painter.finish();
}

void Painter::fill(const Rect& rect, const Color& color) {
  m_ops.emplace_back(Image::Fill{rect, color, m_smoothing});
}

void Painter::clear(const Rect& rect) {
  m_ops.emplace_back(Image::Clear{rect, m_smoothing});
}

void Painter::drawGlyph(const Grid& glyph, double x, double y, double px,
                        std::optional<Color> color) {
  // Once a glyph has been painted every later fill stays hard-edged.
  m_smoothing = Smoothing::off;
  for (std::size_t i = 0; i < glyph.size(); ++i) {
    const std::string& row = glyph[i];
    const double top = y + double(i) * px;
    // Cells of one row never overlap, so a run of equal colour can be one rectangle: with
    // antialiasing off, neighbouring rectangles and their union cover the same pixels.
    std::size_t j = 0;
    while (j < row.size()) {
      const std::optional<Color> runColor = glyphColor(row[j], color);
      std::size_t end = j + 1;
      while (end < row.size() && glyphColor(row[end], color) == runColor)
        ++end;
      if (runColor) {
        m_ops.emplace_back(Image::Fill{Rect{x + double(j) * px, top, double(end - j) * px, px},
                                       *runColor, Smoothing::off});
      }
      j = end;
    }
  }
}

void Painter::drawGrid(const Grid& grid) {
  drawGlyph(grid, 0, 0, cellPt);
}

void Painter::drawImage(ImageRef image) {
  m_ops.emplace_back(Image::DrawImage{std::move(image)});
}

void Painter::drawBitmap(std::shared_ptr<const Bitmap> bitmap) {
  m_ops.emplace_back(Image::DrawBitmap{std::move(bitmap)});
}

ImageRef Painter::finish() {
  ImageRef image = Image::make(std::move(m_ops));
  m_ops.clear();
  m_smoothing = Smoothing::standard;
  return image;
}

}  // namespace pimsel
