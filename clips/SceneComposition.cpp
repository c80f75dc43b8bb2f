/*
 * Composes scenes by writing onto a fresh blank Grid.
 */
#include "clips/SceneComposition.h"

#include <cassert>
#include <cstddef>

#include "render/Canvas.h"
#include "render/Glyphs.h"

namespace pimsel {

Grid layered(const std::vector<Grid>& grids) {
  Grid result = blankGrid();
  for (const Grid& grid : grids)
    stamp(result, grid);
  return result;
}

Grid raised(const Grid& grid, int rows) {
  assert(rows >= 0 && rows <= gridRows);
  Grid result = blankGrid();
  // Raised by 6, row 0 takes row 6 and row 16 takes row 22; the top six source rows are lost.
  for (int row = 0; row + rows < gridRows; ++row)
    result[std::size_t(row)] = grid[std::size_t(row + rows)];
  return result;
}

Grid sparkles(const std::vector<Cell>& positions) {
  Grid result = blankGrid();
  for (const Cell& at : positions)
    stamp(result, sparkle(), at.row, at.col);
  return result;
}

}  // namespace pimsel
