/*
 * Checks the surfing scene from its parts up to its clips. The waves are tested as character
 * grids, the looping chunk against scenes composed for each phase and bob, and the jumps on and
 * off the board against layered grids. Most comparisons are by pixels, because the expected
 * pictures are drawn here and share no identity with the stored ones.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "SamePicture.h"
#include "clips/ClipLibrary.h"
#include "clips/SceneComposition.h"
#include "clips/SurfScene.h"
#include "render/GridImage.h"
#include "render/SceneGrids.h"
#include "tests/unit/render/PictureText.h"

namespace pimsel {
namespace {

using testing::looksLike;
using testing::samePicture;

const ClipLibrary& library() {
  static const ClipLibrary built = buildClipLibrary();
  return built;
}

// Columns of `row` that hold `ch`.
std::string columnsWith(const Grid& grid, int row, char ch) {
  std::string columns;
  // A space follows each number, the last one included, so the expected strings end in a space.
  for (int c = 0; c < 34; ++c) {
    if (grid[std::size_t(row)][std::size_t(c)] == ch) columns += std::to_string(c) + " ";
  }
  return columns;
}

TEST(Waves, CrestsEveryEightColumnsMovingLeftAsThePhaseGrows) {
  const Grid calm = waves(0);
  EXPECT_EQ(calm[22], std::string(34, 'V'));
  EXPECT_EQ(columnsWith(calm, 21, 'I'), "0 8 16 24 32 ");
  EXPECT_EQ(columnsWith(calm, 20, 'V'), "6 14 22 30 ");
  EXPECT_EQ(columnsWith(calm, 20, 'I'), "7 15 23 31 ");
  // The four crests take two cells each in this row, a 'V' and an 'I', and the other 26 cells stay
  // empty.
  EXPECT_EQ(std::count(calm[20].begin(), calm[20].end(), '.'), 34 - 8);
  EXPECT_EQ(columnsWith(waves(1), 20, 'I'), "6 14 22 30 ");
  EXPECT_EQ(columnsWith(waves(1), 21, 'I'), "7 15 23 31 ");
  // Crests stand eight columns apart and move one column per phase, so phase 8 looks like phase 0
  // again. The chunk's 16 frames are thus two full periods, and it can repeat without a jump in
  // the waves.
  EXPECT_EQ(waves(8), calm);
  for (std::size_t row = 0; row < 20; ++row)
    EXPECT_EQ(calm[row], blankGrid()[row]) << "nothing above the waves, row " << row;
}

TEST(SurfChunk, BobsEveryFourFramesWhileTheCrestsTravel) {
  const Clip& chunk = library().surfChunk;
  ASSERT_EQ(chunk.size(), 16u);
  for (int i = 0; i < 16; ++i) {
    // Integer division keeps the bob for four frames: 0 to 3 give 0, 4 to 7 give 1, 8 to 11 give 0
    // and 12 to 15 give 1.
    const int bob = (i / 4) % 2;
    EXPECT_TRUE(samePicture(chunk[std::size_t(i)].image, draw(surfing(i, bob))))
        << "frame " << i << " should be phase " << i << " with bob " << bob;
    EXPECT_DOUBLE_EQ(chunk[std::size_t(i)].secs, 0.12);
  }
  // Shows that the bob changes the pixels at all. Without this, the loop above could pass with a
  // bob on the wrong frames.
  EXPECT_FALSE(samePicture(chunk[3].image, draw(surfing(3, 1))));
}

// Phase 5 with the board up: the crests at columns 1, 9, 17, 25 and 33 of the top wave row.
TEST(SurfChunk, FrameFiveIsTheRiderOnTheRaisedBoard) {
  const Grid expected{
      "..................................",  // 0
      "..................................",  // 1
      "..................................",  // 2
      "..................................",  // 3
      "......SSSSXXXXXXXXXXXX............",  // 4
      "......SSSSXXXXXXXXXXXX............",  // 5
      "......SSSSXXXXXXXXXXXX............",  // 6
      "......SSSSXX..XXXXXX..............",  // 7
      "......SSSSXX..XXXXXX..............",  // 8
      "...SSSSSSSXXXXXXXXXXXX............",  // 9: the back arm
      "......SSSSXXXXXXXXXXXXXXX.........",  // 10: the front arm
      "......SSSSXXXXXXXXXXXX............",  // 11
      "......SSSSXXXXXXXXXXXX............",  // 12
      "......SSSSXXXXXXXXXXXX............",  // 13
      "......SSSSXXXXXXXXXXXX............",  // 14
      "......SS..XX....XX..XX............",  // 15
      ".....SSS.XXX...XXX.XXX............",  // 16
      ".....SS..XX....XX..XX.....Y.......",  // 17: the board's nose
      "....YYYYYYYYYRRYYYYYYYYYYY........",  // 18: the board
      "..................................",  // 19
      ".VI......VI......VI......VI......V",  // 20
      "VVVIVVVVVVVIVVVVVVVIVVVVVVVIVVVVVV",  // 21
      "VVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVV",  // 22
  };
  // The 'I' of a crest stands at column 7 in phase 0 and so at column 2 in phase 5. The rightmost
  // one would fall on column 34, past the edge, which leaves the 'V' at column 33 alone.
  EXPECT_TRUE(looksLike(library().surfChunk[5].image, expected));
}

TEST(SurfClips, JumpOntoTheBoardAndOffItAmongSparkles) {
  const Grid boardSparkles = sparkles({{18, 2}, {18, 28}, {14, 30}});
  const Clip& in = library().surfIn;
  const Clip& out = library().surfOut;
  ASSERT_EQ(in.size(), 6u);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_TRUE(samePicture(in[0].image, draw(frontGuy())));
  EXPECT_TRUE(samePicture(in[1].image, draw(layered({frontGuy(), boardSparkles}))));
  // The layers go from back to front, so the board covers the waves and the rider covers the
  // board.
  EXPECT_TRUE(
      samePicture(in[3].image, draw(layered({waves(1), surfboard(0), raised(sideGuy(), 8)}))));
  EXPECT_TRUE(samePicture(in[5].image, draw(surfing(3, 0))));
  // Phase 0 follows on from the chunk's last frame, phase 15, which looks like phase 7.
  EXPECT_TRUE(
      samePicture(out[0].image, draw(layered({waves(0), surfboard(0), raised(sideGuy(), 8)}))));
  EXPECT_TRUE(samePicture(out[1].image, draw(layered({waves(1), surfboard(0), sideGuy()}))));
  EXPECT_TRUE(samePicture(out[2].image, draw(layered({sideGuy(), boardSparkles}))));
  EXPECT_TRUE(samePicture(out[3].image, draw(frontGuy())));
}

}  // namespace
}  // namespace pimsel
