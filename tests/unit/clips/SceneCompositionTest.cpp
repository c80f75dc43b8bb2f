/*
 * Checks the helpers that build scenes out of character grids of 23 rows by 34 columns, where '.'
 * is an empty cell. Expected grids are listed cell by cell, so a stray mark elsewhere fails the
 * comparison too.
 */
#include <gtest/gtest.h>

#include <string>

#include "clips/SceneComposition.h"
#include "render/SceneGrids.h"

namespace pimsel {
namespace {

Grid gridWith(std::initializer_list<std::pair<Cell, char>> cells) {
  Grid grid = blankGrid();
  for (const auto& [at, ch] : cells)
    grid[std::size_t(at.row)][std::size_t(at.col)] = ch;
  return grid;
}

TEST(Layered, LaterGridsCoverEarlierOnesButEmptyCellsShowThrough) {
  const Grid bottom = gridWith({{{0, 0}, 'X'}, {{5, 5}, 'C'}, {{22, 33}, 'E'}});
  const Grid top = gridWith({{{5, 5}, 'L'}, {{7, 8}, 'V'}});
  EXPECT_EQ(layered({bottom, top}),
            gridWith({{{0, 0}, 'X'}, {{5, 5}, 'L'}, {{22, 33}, 'E'}, {{7, 8}, 'V'}}));
  // With the order swapped the shared cell (5, 5) turns from 'L' to 'C', while cells filled in one
  // grid alone stay the same.
  EXPECT_EQ(layered({top, bottom}),
            gridWith({{{0, 0}, 'X'}, {{5, 5}, 'C'}, {{22, 33}, 'E'}, {{7, 8}, 'V'}}));
}

TEST(Layered, OfNothingIsBlank) {
  EXPECT_EQ(layered({}), blankGrid());
}

TEST(Raised, MovesThePictureUpAndEmptiesTheBottom) {
  const Grid& guy = frontGuy();
  const Grid up8 = raised(guy, 8);
  // Row r now shows what stood in row r + 8, which leaves 23 - 8 = 15 filled rows.
  for (std::size_t r = 0; r < 15; ++r)
    EXPECT_EQ(up8[r], guy[r + 8]) << "row " << r;
  for (std::size_t r = 15; r < 23; ++r)
    EXPECT_EQ(up8[r], std::string(34, '.')) << "row " << r;

  EXPECT_EQ(raised(guy, 0), guy);
  EXPECT_EQ(raised(guy, 23), blankGrid());
}

TEST(Sparkles, StampsTheGlyphAndDropsCellsPastTheEdges) {
  // The glyph is ".I.", "III", ".I.". At (21, 32) only three of its cells stay on the canvas.
  EXPECT_EQ(sparkles({{21, 32}}), gridWith({{{21, 33}, 'I'}, {{22, 32}, 'I'}, {{22, 33}, 'I'}}));
  // A position names the glyph's top left corner. These two glyphs overlap at (1, 2) and (2, 1),
  // so 5 + 5 cells make 8.
  EXPECT_EQ(sparkles({{0, 0}, {1, 1}}), gridWith({{{0, 1}, 'I'},
                                                  {{1, 0}, 'I'},
                                                  {{1, 1}, 'I'},
                                                  {{1, 2}, 'I'},
                                                  {{2, 1}, 'I'},
                                                  {{2, 2}, 'I'},
                                                  {{2, 3}, 'I'},
                                                  {{3, 2}, 'I'}}));
  EXPECT_EQ(sparkles({}), blankGrid());
}

}  // namespace
}  // namespace pimsel
