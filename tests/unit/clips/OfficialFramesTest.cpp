/*
 * Checks the twenty official grids as data: their size and letters, their match with the front and
 * side figures, and which rows change between related frames. The row comparisons catch a
 * misplaced row that the size and letter checks would let through.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string>

#include "clips/OfficialFrames.h"
#include "render/SceneGrids.h"

namespace pimsel {
namespace {

// Walks the rows of a and reads the same rows of b, so b must have at least as many.
std::set<std::size_t> rowsThatDiffer(const Grid& a, const Grid& b) {
  std::set<std::size_t> rows;
  for (std::size_t r = 0; r < a.size(); ++r)
    if (a[r] != b[r]) rows.insert(r);
  return rows;
}

TEST(OfficialFrames, AreTwentyFullGridsOfTheLaptopCharacters) {
  ASSERT_EQ(officialFrames().size(), 20u);
  for (std::size_t n = 0; n < officialFrames().size(); ++n) {
    const Grid& grid = officialFrames()[n];
    ASSERT_EQ(grid.size(), 23u) << "frame " << n;
    for (std::size_t r = 0; r < grid.size(); ++r) {
      EXPECT_EQ(grid[r].size(), 34u) << "frame " << n << " row " << r;
      EXPECT_EQ(grid[r].find_first_not_of(".XSEL"), std::string::npos)
          << "frame " << n << " row " << r << ": " << grid[r];
    }
  }
}

TEST(OfficialFrames, FirstFrameIsTheFrontFacingFigure) {
  EXPECT_EQ(officialFrames()[0], frontGuy());
}

TEST(OfficialFrames, FirstTypingFrameWithoutLaptopIsTheSideViewFigure) {
  Grid withoutLaptop = officialFrames()[10];
  for (std::string& row : withoutLaptop) {
    for (char& cell : row)
      if (cell == 'L') cell = '.';
    // Blanks columns 22 to 33, the last twelve of the row, whatever letter they hold; the loop
    // above clears the laptop cells further left.
    row.replace(22, 12, 12, '.');
  }
  EXPECT_EQ(withoutLaptop, sideGuy());
}

// Neighbouring frames are small edits of each other; a slipped row in the data shows up here.
TEST(OfficialFrames, NeighboursDifferOnlyInTheirMovingRows) {
  struct Case {
    std::size_t a, b;
    std::set<std::size_t> rows;
  };
  const Case cases[] = {
      {1, 2, {14, 17, 18}},  // the bulge behind the back moves down
      {17, 18, {15, 16, 17}},
      {0, 19, {11, 15}},  // the arms one row lower
  };
  // The sets must be equal, so a listed row that stays the same fails just like an unlisted one
  // that changes.
  for (const Case& c : cases)
    EXPECT_EQ(rowsThatDiffer(officialFrames()[c.a], officialFrames()[c.b]), c.rows)
        << "frames " << c.a << " and " << c.b;

  // The typing frames move only the arm over the keys, below the head.
  for (std::size_t other : {11u, 12u}) {
    const std::set<std::size_t> rows =
        rowsThatDiffer(officialFrames()[10], officialFrames()[other]);
    // Guards the dereference below. The set is sorted, so its first element is the topmost changed
    // row.
    ASSERT_FALSE(rows.empty());
    EXPECT_GE(*rows.begin(), 14u) << "frames 10 and " << other;
  }
}

TEST(OfficialFrames, OnlyTheRaisedLaptopReachesTheTopRow) {
  const std::string empty(34, '.');
  for (std::size_t n = 0; n < officialFrames().size(); ++n) {
    // Frame 4 is checked after the loop, where its top row must hold a single laptop cell at
    // column 26.
    if (n == 4) continue;
    EXPECT_EQ(officialFrames()[n][0], empty) << "frame " << n;
  }
  std::string edge = empty;
  edge[26] = 'L';
  EXPECT_EQ(officialFrames()[4][0], edge);
}

}  // namespace
}  // namespace pimsel
