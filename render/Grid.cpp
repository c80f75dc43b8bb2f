/*
 * Edits pictures held as rows of characters: filling blocks, laying one Grid over another, drawing
 * lines, closing eyes and spelling words. Writes are clipped to the rows and columns that exist,
 * so shapes may hang over an edge. A dot means empty and is skipped when stamping, so a stamp can
 * cover cells but never erase them, while fill() with a dot does empty them.
 */
#include "render/Grid.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>

#include "render/Canvas.h"
#include "render/Glyphs.h"

namespace pimsel {
namespace {

// Writes one cell, skipping positions off the Grid so that callers may run past any edge.
void put(Grid& grid, int row, int col, char ch) {
  if (row < 0 || col < 0 || row >= int(grid.size())) return;
  std::string& text = grid[std::size_t(row)];
  if (col >= int(text.size())) return;
  text[std::size_t(col)] = ch;
}

char at(const Grid& grid, int row, int col) {
  // Anything off the Grid reads as empty, so callers can look at neighbours without checking
  // bounds.
  if (row < 0 || col < 0 || row >= int(grid.size())) return '.';
  const std::string& text = grid[std::size_t(row)];
  return col < int(text.size()) ? text[std::size_t(col)] : '.';
}

}  // namespace

Grid blankGrid() {
  return Grid(std::size_t(gridRows), std::string(std::size_t(gridCols), '.'));
}

void fill(Grid& grid, IntRange rows, IntRange cols, char ch) {
  assert(rows.low <= rows.high && cols.low <= cols.high);
  // Clipping comes before the loops: rows -2 to 1 become 0 to 1, and a range wholly outside leaves
  // nothing to do.
  const int rowLow = std::max(rows.low, 0);
  const int rowHigh = std::min(rows.high, int(grid.size()) - 1);
  for (int r = rowLow; r <= rowHigh; ++r) {
    std::string& text = grid[std::size_t(r)];
    const int colLow = std::max(cols.low, 0);
    const int colHigh = std::min(cols.high, int(text.size()) - 1);
    for (int c = colLow; c <= colHigh; ++c)
      text[std::size_t(c)] = ch;
  }
}

void stamp(Grid& grid, const Grid& layer) {
  assert(layer.size() == std::size_t(gridRows));
  const std::size_t rows = std::min(grid.size(), layer.size());
  for (std::size_t r = 0; r < rows; ++r) {
    const std::size_t cols = std::min(grid[r].size(), layer[r].size());
    for (std::size_t c = 0; c < cols; ++c) {
      if (layer[r][c] != '.') grid[r][c] = layer[r][c];
    }
  }
}

void stamp(Grid& grid, const Grid& glyph, int row, int col) {
  assert(row >= 0 && col >= 0);
  for (std::size_t i = 0; i < glyph.size(); ++i) {
    for (std::size_t j = 0; j < glyph[i].size(); ++j) {
      if (glyph[i][j] != '.') put(grid, row + int(i), col + int(j), glyph[i][j]);
    }
  }
}

void line(Grid& grid, Cell from, Cell to, char ch) {
  const int dr = to.row - from.row;
  const int dc = to.col - from.col;
  // One step per cell along the longer axis leaves no gaps: (0,0) to (2,4) takes 4 steps and gives
  // columns 0 to 4 on rows 0, 1, 1, 2, 2.
  const int steps = std::max(std::abs(dr), std::abs(dc));
  for (int i = 0; i <= steps; ++i) {
    // When both ends are the same cell, steps is 0; dividing by 1 instead avoids 0/0 and writes
    // that cell once.
    const double t = double(i) / double(std::max(steps, 1));
    // std::round takes halves away from zero, which keeps the line symmetric.
    const int row = int(std::round(from.row + t * dr));
    const int col = int(std::round(from.col + t * dc));
    put(grid, row, col, ch);
  }
}

Grid eyesShut(const Grid& grid) {
  assert(grid.size() == std::size_t(gridRows));
  Grid result = grid;
  for (int r = 0; r + 1 < int(grid.size()); ++r) {
    const int cols = int(grid[std::size_t(r)].size());
    for (int c = 0; c < cols; ++c) {
      // Reading only the input keeps the lower row of a two-row eye open as a slit.
      if (at(grid, r, c) == 'E' && at(grid, r + 1, c) == 'E') put(result, r, c, 'X');
    }
  }
  return result;
}

Grid word(std::string_view text) {
  Grid result(5);
  bool first = true;
  for (const char ch : text) {
    const auto found = letters().find(ch);
    assert(found != letters().end());
    // Without asserts an unknown character is skipped. `first` changes only after a letter is
    // added, so a skipped one leaves no extra gap.
    if (found == letters().end()) continue;
    for (std::size_t k = 0; k < result.size(); ++k) {
      if (!first) result[k] += '.';
      result[k] += found->second[k];
    }
    first = false;
  }
  return result;
}

}  // namespace pimsel
