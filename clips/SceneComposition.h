#pragma once

#include <vector>

#include "render/Grid.h"

namespace pimsel {

// Builders for whole-canvas Grid scenes. Each returns a new full Grid and leaves its inputs
// unchanged; "." is an empty cell.

// The non-empty cells of every Grid copied onto a blank Grid in list order, later Grids
// covering earlier ones. Every input is a full Grid.
Grid layered(const std::vector<Grid>& grids);

// The full Grid moved up `rows` rows (0 to 23); the rows uncovered at the bottom are empty.
Grid raised(const Grid& grid, int rows);

// A blank Grid with the sparkle glyph stamped with its top-left cell at each position, in
// order. Glyph cells past the bottom or right edge are dropped; positions are never negative.
Grid sparkles(const std::vector<Cell>& positions);

}  // namespace pimsel
