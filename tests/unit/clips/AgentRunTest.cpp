/*
 * Checks minisRun, which draws a run of miniatures over a given picture, either out of the pet or
 * back into it. A table gives the glyphs expected in chosen frames over an empty picture, and the
 * test stamps them on a blank grid to compare. Two frames over the front view are written out in
 * full, so that overlap with the pet and clipping at the edge are pinned as well.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "clips/AgentRun.h"
#include "render/Glyphs.h"
#include "render/GridImage.h"
#include "render/SceneGrids.h"
#include "tests/unit/render/PictureText.h"

namespace pimsel {
namespace {

using testing::looksLike;
using testing::pictureOf;

// What one frame should show over an empty picture: glyphs at (row, column).
struct Placed {
  // Points at a shared glyph and owns nothing; row and column are where stamp puts its top left
  // cell.
  const Grid* glyph;
  int row;
  int col;
};

struct RunFrame {
  // Chooses the run: true for the one leaving the pet, false for the one coming back.
  bool out;
  int frame;
  std::vector<Placed> shown;
};

// These pointers must stay above the table that copies them, because within one file such
// variables are initialized in the order of their definition.
const Grid* step0 = &miniRun()[0];
const Grid* step1 = &miniRun()[1];
const Grid* twinkle = &sparkle();

// Even miniatures run on the bottom edge (glyph top at row 19), odd ones a row higher.
const RunFrame runFrames[] = {
    {true, 0, {{twinkle, 19, 20}}},
    {true, 1, {{step1, 19, 23}}},
    {true, 2, {{step0, 19, 26}, {twinkle, 18, 20}}},
    {true, 3, {{step1, 19, 29}, {step0, 18, 23}}},
    {true, 4, {{step0, 19, 32}, {step1, 18, 26}, {twinkle, 19, 20}}},
    {true, 13, {}},
    {false, 0, {}},
    {false, 1, {{step1, 19, 32}}},
    {false, 5, {{twinkle, 19, 20}, {step0, 18, 26}, {step1, 19, 32}}},
    {false, 6, {{twinkle, 19, 17}, {step1, 18, 23}, {step0, 19, 29}}},
    {false, 7, {{twinkle, 18, 20}, {step1, 19, 26}}},
    {false, 13, {}},
};

// A miniature moves three columns a frame, and the twinkle marks where it leaves or enters the
// pet. In out frame 4 the first is at 20 + 4 * 3 = 32, the second, begun in frame 2, at 20 + 2 * 3
// = 26, and the third is still a twinkle at 20. On the way back the first enters at 32 in frame 1
// and is down to 32 - 4 * 3 = 20 in frame 5.
TEST(MinisRun, PlacesEachMiniatureTwoFramesAfterTheOneBefore) {
  const ImageRef empty = draw(blankGrid());
  const Clip outRun = minisRun(empty, true);
  const Clip backRun = minisRun(empty, false);
  for (const RunFrame& f : runFrames) {
    Grid expected = blankGrid();
    for (const Placed& p : f.shown)
      stamp(expected, *p.glyph, p.row, p.col);
    const Clip& run = f.out ? outRun : backRun;
    EXPECT_TRUE(looksLike(run[std::size_t(f.frame)].image, expected))
        << (f.out ? "out" : "back") << " frame " << f.frame;
  }
}

TEST(MinisRun, DrawsFourteenNewFramesOverTheGivenPicture) {
  const ImageRef over = draw(frontGuy());
  for (const bool out : {true, false}) {
    const Clip run = minisRun(over, out);
    ASSERT_EQ(run.size(), 14u);
    std::set<ImageRef> images;
    for (const Frame& frame : run) {
      EXPECT_DOUBLE_EQ(frame.secs, 0.08);
      // The set tells images apart by their handle, not by what they show: the last frame looks
      // just like the given picture, yet has to be an image of its own.
      images.insert(frame.image);
    }
    EXPECT_EQ(images.size(), 14u);
    EXPECT_EQ(images.count(over), 0u);
    EXPECT_TRUE(looksLike(run.back().image, pictureOf(over)))
        << "every miniature has gone by the last frame";
  }
}

TEST(MinisRun, OutFrameFourShowsAllThreeLeavingThePet) {
  // The first miniature stands at column 32, so only its first two columns fit on the 34-column
  // grid and the rest is cut off. The twinkle starts at column 20, just right of the pet's last
  // leg.
  const Grid expected{
      "..................................",  // 0
      "..................................",  // 1
      "..................................",  // 2
      "..................................",  // 3
      "..................................",  // 4
      "..................................",  // 5
      "..................................",  // 6
      "....XXXXXXXXXXXXXXXX..............",  // 7
      "....XXXXXXXXXXXXXXXX..............",  // 8
      "....XX..XXXXXXXX..XX..............",  // 9
      "....XX..XXXXXXXX..XX..............",  // 10
      "XXXXXXXXXXXXXXXXXXXXXXXX..........",  // 11
      "XXXXXXXXXXXXXXXXXXXXXXXX..........",  // 12
      "XXXXXXXXXXXXXXXXXXXXXXXX..........",  // 13
      "XXXXXXXXXXXXXXXXXXXXXXXX..........",  // 14
      "....XXXXXXXXXXXXXXXX..............",  // 15
      "....XXXXXXXXXXXXXXXX..............",  // 16
      "....XXXXXXXXXXXXXXXX..............",  // 17
      "....XXXXXXXXXXXXXXXX.......XXXXX..",  // 18
      "....XX..XX....XX..XX.I.....X.X.X.X",  // 19
      "....XX..XX....XX..XXIII...XXXXXXXX",  // 20
      "....XX..XX....XX..XX.I......X.X.XX",  // 21
      "....XX..XX....XX..XX.............X",  // 22
  };
  EXPECT_TRUE(looksLike(minisRun(draw(frontGuy()), true)[4].image, expected));
}

TEST(MinisRun, BackFrameSixTwinklesTheFirstIntoThePet) {
  // The twinkle at column 17 lies over the pet's last leg in columns 18 and 19. Its empty cells
  // let the leg show through, which is why rows 19 and 21 still have an X at column 19.
  const Grid expected{
      "..................................",  // 0
      "..................................",  // 1
      "..................................",  // 2
      "..................................",  // 3
      "..................................",  // 4
      "..................................",  // 5
      "..................................",  // 6
      "....XXXXXXXXXXXXXXXX..............",  // 7
      "....XXXXXXXXXXXXXXXX..............",  // 8
      "....XX..XXXXXXXX..XX..............",  // 9
      "....XX..XXXXXXXX..XX..............",  // 10
      "XXXXXXXXXXXXXXXXXXXXXXXX..........",  // 11
      "XXXXXXXXXXXXXXXXXXXXXXXX..........",  // 12
      "XXXXXXXXXXXXXXXXXXXXXXXX..........",  // 13
      "XXXXXXXXXXXXXXXXXXXXXXXX..........",  // 14
      "....XXXXXXXXXXXXXXXX..............",  // 15
      "....XXXXXXXXXXXXXXXX..............",  // 16
      "....XXXXXXXXXXXXXXXX..............",  // 17
      "....XXXXXXXXXXXXXXXX....XXXXX.....",  // 18
      "....XX..XX....XX..IX....X.X.X.XXXX",  // 19
      "....XX..XX....XX.III...XXXXXXXX.X.",  // 20
      "....XX..XX....XX..IX.....X.X.XXXXX",  // 21
      "....XX..XX....XX..XX..........X.X.",  // 22
  };
  EXPECT_TRUE(looksLike(minisRun(draw(frontGuy()), false)[6].image, expected));
}

}  // namespace
}  // namespace pimsel
