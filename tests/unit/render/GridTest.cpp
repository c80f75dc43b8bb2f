/*
 * Checks the character grids behind the scenes: filling, stamping and line drawing on the 34 by 23
 * canvas, then closing eyes, setting words, and the finished figures, palette and confetti. The
 * drawing functions change the grid they are given and skip cells outside it, whereas eyesShut
 * returns a new grid. Small results are compared through setCells as lists of coordinates, whole
 * figures as text built by fromRuns.
 */
#include "render/Grid.h"

#include <gtest/gtest.h>

#include "PictureText.h"
#include "render/Glyphs.h"
#include "render/Palette.h"
#include "render/SceneGrids.h"

namespace pimsel {
namespace {

using testing::emptyRow;
using testing::fromRuns;
using testing::sameText;

// Cells of `grid` that differ from "." as (row, col) pairs, top to bottom.
std::vector<Cell> setCells(const Grid& grid) {
  // The scan order is fixed, so expected lists must be sorted by row and then column, whatever
  // order the cells were drawn in.
  std::vector<Cell> cells;
  for (int r = 0; r < int(grid.size()); ++r) {
    for (int c = 0; c < int(grid[r].size()); ++c) {
      if (grid[r][c] != '.') cells.push_back({r, c});
    }
  }
  return cells;
}

TEST(Grid, BlankGridCoversTheCanvasWithEmptyCells) {
  const Grid grid = blankGrid();
  ASSERT_EQ(grid.size(), 23u);
  for (const std::string& row : grid)
    EXPECT_EQ(row, emptyRow());
}

TEST(Grid, FillSkipsCellsPastTheEdges) {
  Grid grid = blankGrid();
  // Of rows -3 to 2 and columns 30 to 40, just rows 0 to 2 and columns 30 to 33 exist, which
  // leaves twelve cells.
  fill(grid, {-3, 2}, {30, 40}, 'Y');
  std::vector<Cell> expected;
  for (int r = 0; r <= 2; ++r) {
    for (int c = 30; c <= 33; ++c)
      expected.push_back({r, c});
  }
  EXPECT_EQ(setCells(grid), expected);
}

TEST(Grid, StampOfALayerCopiesEveryNonEmptyCellIncludingEyes) {
  Grid grid = blankGrid();
  // Covers the whole canvas, so the last check can show that an empty layer cell leaves the old
  // one alone.
  fill(grid, {0, 22}, {0, 33}, 'C');
  Grid layer = blankGrid();
  layer[3][4] = 'E';
  layer[5][6] = 'X';
  stamp(grid, layer);
  EXPECT_EQ(grid[3][4], 'E');
  EXPECT_EQ(grid[5][6], 'X');
  EXPECT_EQ(grid[3][5], 'C');
}

TEST(Grid, StampOfAGlyphDropsCellsPastTheBottomAndRightEdges) {
  Grid grid = blankGrid();
  grid[21][32] = 'B';
  stamp(grid, sparkle(), 21, 32);
  // The glyph's "." keeps the old cell; only three of its five cells land on the canvas.
  EXPECT_EQ(grid[21][32], 'B');
  // Removes the marker cell so that the list below holds the glyph's cells alone.
  grid[21][32] = '.';
  EXPECT_EQ(setCells(grid), (std::vector<Cell>{{21, 33}, {22, 32}, {22, 33}}));
}

TEST(Grid, LinesRoundHalfwayCellsAwayFromZero) {
  struct Case {
    Cell from;
    Cell to;
    std::vector<Cell> cells;
  };
  // The longer side sets the number of steps. From (0, 0) to (2, 5) there are five, the row runs
  // through 0, 0.4, 0.8, 1.2, 1.6 and 2, and rounding gives 0, 0, 1, 1, 2, 2. A line of zero
  // length has no steps to divide by and must still set its one cell.
  const Case cases[] = {
      {{0, 0}, {0, 5}, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}}},
      {{0, 0}, {2, 5}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}},
      // Drawn backwards the halves still round away from zero, so the same cells are set.
      {{2, 5}, {0, 0}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}},
      {{4, 7}, {4, 7}, {{4, 7}}},
      {{1, 1}, {1, 1}, {{1, 1}}},
      // Off-canvas parts are skipped while the rest is drawn.
      {{20, 31}, {24, 35}, {{20, 31}, {21, 32}, {22, 33}}},
      {{-2, 0}, {1, 0}, {{0, 0}, {1, 0}}},
  };
  for (const Case& c : cases) {
    Grid grid = blankGrid();
    line(grid, c.from, c.to, 'I');
    EXPECT_EQ(setCells(grid), c.cells) << "from (" << c.from.row << ", " << c.from.col << ")";
  }
}

TEST(Grid, EyesShutClosesTheUpperRowOfEachEyeOnly) {
  const Grid shut = eyesShut(frontGuy());
  Grid expected = frontGuy();
  // The eyes fill rows 9 and 10. Only row 9 has an E below it, so it becomes body and row 10
  // remains as the closed lid.
  for (const int c : {6, 7, 16, 17})
    expected[9][c] = 'X';
  EXPECT_TRUE(sameText(expected, shut));
  EXPECT_EQ(frontGuy()[9][6], 'E') << "the input stays as it was";
}

TEST(Grid, EyesShutLeavesALoneEyeCellAndReadsOnlyTheInput) {
  Grid grid = blankGrid();
  // A three-row eye: rows 2 and 3 have an E below them in the input, row 4 does not.
  fill(grid, {2, 4}, {5, 5}, 'E');
  grid[10][10] = 'E';
  // The rule is that an E with another E right below it turns into X. Were the grid changed in
  // place from the bottom up, row 3 would already be X when row 2 is looked at, and row 2 would
  // wrongly stay E.
  const Grid shut = eyesShut(grid);
  EXPECT_EQ(shut[2][5], 'X');
  EXPECT_EQ(shut[3][5], 'X');
  EXPECT_EQ(shut[4][5], 'E');
  EXPECT_EQ(shut[10][10], 'E');
}

TEST(Grid, WordJoinsLettersWithOneEmptyColumn) {
  // Four letters of three columns and three gaps make 15 columns, with no gap after the last
  // letter.
  const Grid stop = word("STOP");
  EXPECT_EQ(stop, (Grid{"XXX.XXX.XXX.XXX", "X....X..X.X.X.X", "XXX..X..X.X.XXX", "..X..X..X.X.X..",
                        "XXX..X..XXX.X.."}));
  const Grid slow = word("SLOW");
  ASSERT_EQ(slow.size(), 5u);
  for (const std::string& row : slow)
    EXPECT_EQ(row.size(), 15u);
  EXPECT_EQ(slow[3], "..X.X...X.X.XXX");
  // A single letter gets no gap at all, so it equals its entry in the letter table.
  EXPECT_EQ(word("L"), letters().at('L'));
}

TEST(SceneGrids, FrontAndSideFiguresAreTheDrawnFigures) {
  const std::string empty = emptyRow();
  // The body is 16 cells wide here but 14 in the resting figure that draw(Pose{}) produces, so the
  // two pictures are not interchangeable.
  EXPECT_TRUE(sameText(fromRuns({{0, 6, empty},
                                 {7, 8, "....XXXXXXXXXXXXXXXX.............."},
                                 {9, 10, "....XXEEXXXXXXXXEEXX.............."},
                                 {11, 14, "XXXXXXXXXXXXXXXXXXXXXXXX.........."},
                                 {15, 18, "....XXXXXXXXXXXXXXXX.............."},
                                 {19, 22, "....XX..XX....XX..XX.............."}}),
                       frontGuy()));
  EXPECT_TRUE(sameText(fromRuns({{0, 8, empty},
                                 {9, 11, "......SSSSXXXXXXXXXXXX............"},
                                 {12, 13, "......SSSSXXEEXXXXXXEE............"},
                                 {14, 19, "......SSSSXXXXXXXXXXXX............"},
                                 {20, 20, "......SS..XX....XX..XX............"},
                                 {21, 21, ".....SSS.XXX...XXX.XXX............"},
                                 {22, 22, ".....SS..XX....XX..XX............."}}),
                       sideGuy()));
}

TEST(SceneGrids, ArmchairAsBuiltMatchesItsPicture) {
  // A single row is a run whose first and last row are equal. The runs have to cover all 23 rows,
  // since the picture is compared as a whole.
  EXPECT_TRUE(sameText(fromRuns({{0, 3, emptyRow()},
                                 {4, 4, "....DDDDDDD......................."},
                                 {5, 12, "...DCCCCCCCC......................"},
                                 {13, 14, ".CCCCCCCCCCC......................"},
                                 {15, 15, ".DDDDDDCCCCC......................"},
                                 {16, 17, "...DCCCCCCCC......................"},
                                 {18, 18, "...CCCCCCCCCCCCCCCCCCCCCC........."},
                                 {19, 19, "...DDDDDDDDDDDDDDDDDDDDDD........."},
                                 {20, 22, "....D..................D.........."}}),
                       armchair()));
}

TEST(Palette, HasExactlySixteenCharactersAndWPaintsLikeI) {
  int painted = 0;
  // Goes through all of ASCII, so a character added to the palette by accident changes the count.
  for (int ch = 0; ch < 128; ++ch) {
    if (paletteColor(char(ch))) ++painted;
  }
  EXPECT_EQ(painted, 16);
  EXPECT_EQ(paletteColor('W'), paletteColor('I'));
  EXPECT_EQ(paletteColor('X'), claudeOrange);
  EXPECT_EQ(paletteColor('B'), bookBrown);
  // Having no colour is what makes empty and eye cells paint nothing.
  EXPECT_FALSE(paletteColor('.'));
  EXPECT_FALSE(paletteColor('E'));
}

TEST(Glyphs, ConfettiFollowsItsSpreadingRule) {
  const auto& bits = confettiBits();
  ASSERT_EQ(bits.size(), 18u);
  struct Expected {
    std::size_t index;
    double x;
    double y;
    Color color;
  };
  // The values follow x = 23 * i mod 41 and y = 7 * i mod 12 - 8, with six colours in rotation.
  // For index 17, 391 mod 41 is 22, 119 mod 12 is 11 and so y is 3, and 17 mod 6 is 5, the same
  // ink as index 5.
  const Expected expected[] = {{0, 0, -8, claudeOrange}, {1, 23, -1, batteryGreen},
                               {2, 5, -6, chairBlue},    {3, 28, 1, hatYellow},
                               {4, 10, -4, systemPink},  {5, 33, 3, ink},
                               {17, 22, 3, ink}};
  for (const Expected& e : expected) {
    EXPECT_EQ(bits[e.index].x, e.x) << e.index;
    EXPECT_EQ(bits[e.index].y, e.y) << e.index;
    EXPECT_EQ(bits[e.index].color, e.color) << e.index;
  }
  // These are the full ranges of the two remainders: 0 to 40 across, and 0 to 11 less 8 down.
  for (const ConfettiBit& bit : bits) {
    EXPECT_TRUE(bit.x >= 0 && bit.x <= 40 && bit.y >= -8 && bit.y <= 3);
  }
}

}  // namespace
}  // namespace pimsel
