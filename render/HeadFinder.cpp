#include "render/Canvas.h"
#include "render/Outfit.h"

#include <array>
#include <cmath>

namespace pimsel {
namespace {

// What head finding needs to know of one cell of the frame.
struct CellInfo {
  bool body = false;
  bool headwear = false;
  bool shaded = false;
};

using CellMap = std::array<std::array<CellInfo, gridCols>, gridRows>;

// The straight sRGB colour of a premultiplied bitmap pixel.
Color straight(const std::uint8_t* p) {
  if (p[3] == 0) return Color{0, 0, 0, 0};
  const double alpha = p[3] / 255.0;
  return Color{p[0] / 255.0 / alpha, p[1] / 255.0 / alpha, p[2] / 255.0 / alpha, alpha};
}

CellMap cellsOf(const ImageRef& image) {
  // One pixel per cell: pixel (c, r) is cell (r, c).
  const Bitmap pixels = bitmap(image, 1.0 / cellPt);
  CellMap cells{};
  for (int r = 0; r < gridRows && r < pixels.height; ++r) {
    for (int c = 0; c < gridCols && c < pixels.width; ++c) {
      const Color color = straight(pixels.pixel(c, r));
      CellInfo& cell = cells[std::size_t(r)][std::size_t(c)];
      cell.body = isBody(color);
      cell.headwear = isHeadwear(color);
      // Orange is brighter than its shade; a shaded head is seen from the side.
      cell.shaded = color.red < 0.78;
    }
  }
  return cells;
}

struct Run {
  int start = 0;
  int length = 0;
};

// The widest run of body cells in a row; of two equally wide runs the left one wins.
Run widestRun(const CellMap& cells, int row) {
  Run best;
  int runStart = 0;
  for (int c = 0; c <= gridCols; ++c) {
    if (c < gridCols && cells[std::size_t(row)][std::size_t(c)].body) continue;
    const int length = c - runStart;
    if (length > best.length) best = Run{runStart, length};
    runStart = c + 1;
  }
  return best;
}

// Headwear cells of `row` in the columns from `first` to `last`, both included.
int headwear(const CellMap& cells, int row, int first, int last) {
  int count = 0;
  for (int c = std::max(first, 0); c <= last && c < gridCols; ++c) {
    if (cells[std::size_t(row)][std::size_t(c)].headwear) ++count;
  }
  return count;
}

}  // namespace

bool isBody(const Color& color) {
  return color.alpha > 0.5 && color.red > 0.6 && color.green >= 0.3 && color.green <= 0.55 &&
         color.blue < 0.45;
}

bool isHeadwear(const Color& color) {
  const bool brightYellow = color.red > 0.9 && color.green > 0.7 && color.blue < 0.3;
  const bool darkNeutral = std::abs(color.red - color.blue) < 0.05 && color.red < 0.35;
  return color.alpha > 0.5 && (brightYellow || darkNeutral);
}

std::optional<Head> findHead(const ImageRef& image) {
  const CellMap cells = cellsOf(image);
  for (int row = 0; row < gridRows; ++row) {
    const Run run = widestRun(cells, row);
    if (run.length <= 7) continue;

    Head head;
    head.row = row;
    head.start = run.start;
    head.length = run.length;
    const int end = run.start + run.length;
    for (int c = run.start; c < end; ++c) {
      if (cells[std::size_t(row)][std::size_t(c)].shaded) head.sideOn = true;
    }
    head.wearingSomething = headwear(cells, row, run.start, end - 1) >= 4 ||
                            (row >= 1 && headwear(cells, row - 1, run.start, end - 1) >= 4);
    // A new hat goes on top of whatever the figure already wears right above its head.
    int base = row;
    while (base > 0 && headwear(cells, base - 1, run.start, run.start + 7) >= 4)
      --base;
    head.hatBase = base;
    return head;
  }
  return std::nullopt;
}

const Head& lyingHead() {
  static const Head head{12, 18, 8, true, 12, false};
  return head;
}

}  // namespace pimsel
