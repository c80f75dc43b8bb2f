#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pimsel {

// Rows of palette characters, row 0 first. A full Grid is gridRows rows of gridCols
// characters and covers the canvas cell for cell; glyphs are small Grids.
using Grid = std::vector<std::string>;

// A cell position, counted from the top-left corner.
struct Cell {
  int row = 0;
  int col = 0;
  bool operator==(const Cell&) const = default;
};

// An inclusive range of rows or columns; low is never above high.
struct IntRange {
  int low = 0;
  int high = 0;
};

// A full Grid of empty cells.
Grid blankGrid();

// Sets every cell in rows × cols to `ch`; cells outside the canvas are skipped.
void fill(Grid& grid, IntRange rows, IntRange cols, char ch);

// Copies every non-"." cell of the full Grid `layer` onto `grid`.
void stamp(Grid& grid, const Grid& layer);

// Writes every non-"." cell of `glyph` with its top-left corner at (row, col); cells past the
// bottom or right edge are dropped. row and col are never negative.
void stamp(Grid& grid, const Grid& glyph, int row, int col);

// A straight line of `ch` cells between two cells, both ends included.
void line(Grid& grid, Cell from, Cell to, char ch);

// A copy of a full Grid with the figure's eyes closed: the upper row of every two-row eye
// becomes body colour.
Grid eyesShut(const Grid& grid);

// The glyph spelling `text` (only the letters S, L, O, W, T and P), one empty column between
// neighbouring letters.
Grid word(std::string_view text);

}  // namespace pimsel
