/*
 * Checks the armchair scene at three levels: the grids that seated and smoke compose, the finished
 * clips of the library, and the chunks popcornChunk puts together from random draws and the stored
 * munch clip. Expected pictures are mostly layered from the same grids and drawn for comparison.
 * Two frames are written out in full and single cells are probed, so that a mistake in the shared
 * grids shows up too.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "SamePicture.h"
#include "clips/ArmchairScene.h"
#include "clips/ClipLibrary.h"
#include "clips/SceneComposition.h"
#include "render/GridImage.h"
#include "render/SceneGrids.h"
#include "tests/support/ScriptedRandom.h"
#include "tests/unit/render/PictureText.h"

namespace pimsel {
namespace {

using testing::looksLike;
using testing::samePicture;
using testing::ScriptedRandom;

// Built on first use and then shared by all tests here, so image handles taken from it stay the
// same from one call to the next.
const ClipLibrary& library() {
  static const ClipLibrary built = buildClipLibrary();
  return built;
}

// Rows count from the top and columns from the left, both from 0. Nothing checks the range, so
// callers must stay on the grid.
char at(const Grid& grid, int row, int col) {
  return grid[std::size_t(row)][std::size_t(col)];
}

// The resting pose with the hand in the bucket. chairIn ends on it, channelChange starts and ends
// on it, and a popcorn chunk returns to it, which lets these clips follow each other without a
// jump.
const Grid eating = seated({.popcorn = true, .hand = Hand::holding});

struct ClipCase {
  std::string name;
  // A pointer to a member, so one table can name different clips of the same library.
  Clip ClipLibrary::*clip;
  std::size_t frames;
  double seconds;
};

TEST(ArmchairClips, HaveTheirFrameCountsAndDurations) {
  const ClipCase cases[] = {
      {"chairIn", &ClipLibrary::chairIn, 13, 2.27},
      {"chairOut", &ClipLibrary::chairOut, 9, 1.3},
      {"munch", &ClipLibrary::munch, 6, 1.12},
      {"channelChange", &ClipLibrary::channelChange, 11, 2.38},
  };
  for (const ClipCase& c : cases) {
    const Clip& clip = library().*c.clip;
    EXPECT_EQ(clip.size(), c.frames) << c.name;
    // The durations are sums of decimal fractions that binary numbers cannot hold exactly, hence
    // the small tolerance.
    EXPECT_NEAR(totalSeconds(clip), c.seconds, 1e-9) << c.name;
    std::set<ImageRef> images;
    for (const Frame& frame : clip)
      images.insert(frame.image);
    // Holds even where a pose returns: channelChange shows remote 1 three times, each with a
    // separate image.
    EXPECT_EQ(images.size(), clip.size()) << c.name << ": every frame draws its own image";
  }
}

TEST(Seated, WithNothingIsTheFigureTwoRowsUpInTheChair) {
  // Later layers cover earlier ones, so the chair has to come first for the figure to sit in front
  // of its back.
  EXPECT_EQ(seated({}), layered({armchair(), raised(sideGuy(), 2)}));
  EXPECT_EQ(seated({.shut = true}), layered({armchair(), eyesShut(raised(sideGuy(), 2))}));
  EXPECT_NE(seated({.shut = true}), seated({}));
}

TEST(Seated, PutsTheBucketOnTheLapAndTheHandInIt) {
  const Grid lap = seated({.popcorn = true});
  EXPECT_EQ(at(lap, 13, 23), '.') << "the bucket's corner cell is empty";
  EXPECT_EQ(at(lap, 13, 24), 'P');
  EXPECT_EQ(at(lap, 15, 23), 'R');
  EXPECT_EQ(at(lap, 18, 27), 'W');
  const Grid holding = seated({.popcorn = true, .hand = Hand::holding});
  for (const int row : {14, 15})
    for (const int col : {22, 23})
      EXPECT_EQ(at(holding, row, col), 'X') << row << ", " << col;
  // Lifted, the figure takes its bucket and hand up with it.
  const Grid lifted = seated({.popcorn = true, .hand = Hand::holding, .lift = 3});
  EXPECT_EQ(at(lifted, 10, 24), 'P');
  EXPECT_EQ(at(lifted, 11, 22), 'X');
  EXPECT_EQ(at(lifted, 12, 23), 'X');
}

// Frame 12 of chairIn, the picture every popcorn loop starts from.
TEST(Seated, WithPopcornAndHandHoldingLooksLikeThis) {
  const Grid expected{
      "..................................",  // 0
      "..................................",  // 1
      "..................................",  // 2
      "..................................",  // 3
      "....DDDDDDD.......................",  // 4
      "...DCCCCCCCC......................",  // 5
      "...DCCCCCCCC......................",  // 6
      "...DCCSSSSXXXXXXXXXXXX............",  // 7
      "...DCCSSSSXXXXXXXXXXXX............",  // 8
      "...DCCSSSSXXXXXXXXXXXX............",  // 9
      "...DCCSSSSXX..XXXXXX..............",  // 10
      "...DCCSSSSXX..XXXXXX..............",  // 11
      "...DCCSSSSXXXXXXXXXXXX............",  // 12
      ".CCCCCSSSSXXXXXXXXXXXX..PPPP......",  // 13
      ".CCCCCSSSSXXXXXXXXXXXXXXPPPPP.....",  // 14
      ".DDDDDSSSSXXXXXXXXXXXXXXIRIRI.....",  // 15
      "...DCCSSSSXXXXXXXXXXXX.RIRIRI.....",  // 16
      "...DCCSSSSXXXXXXXXXXXX..RIRI......",  // 17
      "...CCCSSCCXXCCCCXXCCXXCCRIRI......",  // 18
      "...DDSSSDXXXDDDXXXDXXXDDD.........",  // 19
      "....DSS..XX....XX..XX..D..........",  // 20
      "....D..................D..........",  // 21
      "....D..................D..........",  // 22
  };
  EXPECT_TRUE(looksLike(library().chairIn[12].image, expected));
}

// Frame 4 of channelChange: the bucket on the floor, the remote held out, three signal dots.
TEST(ChannelChange, RemoteThreeSpreadsTheSignalPastTheFirstDot) {
  const Grid expected{
      "..................................",  // 0
      "..................................",  // 1
      "..................................",  // 2
      "..................................",  // 3
      "....DDDDDDD.......................",  // 4
      "...DCCCCCCCC......................",  // 5
      "...DCCCCCCCC......................",  // 6
      "...DCCSSSSXXXXXXXXXXXX............",  // 7
      "...DCCSSSSXXXXXXXXXXXX............",  // 8
      "...DCCSSSSXXXXXXXXXXXX............",  // 9
      "...DCCSSSSXX..XXXXXX..............",  // 10
      "...DCCSSSSXX..XXXXXX..............",  // 11
      "...DCCSSSSXXXXXXXXXXXX.........I..",  // 12
      ".CCCCCSSSSXXXXXXXXXXXXXXXHHHR...I.",  // 13
      ".CCCCCSSSSXXXXXXXXXXXXXXX......I..",  // 14
      ".DDDDDSSSSXXXXXXXXXXXX............",  // 15
      "...DCCSSSSXXXXXXXXXXXX............",  // 16
      "...DCCSSSSXXXXXXXXXXXX.....PPPP...",  // 17
      "...CCCSSCCXXCCCCXXCCXXCCC.PPPPPP..",  // 18
      "...DDSSSDXXXDDDXXXDXXXDDD.RIRIRI..",  // 19
      "....DSS..XX....XX..XX..D..RIRIRI..",  // 20
      "....D..................D...RIRI...",  // 21
      "....D..................D...RIRI...",  // 22
  };
  EXPECT_TRUE(looksLike(library().channelChange[4].image, expected));
}

TEST(ChannelChange, ZapsTwiceWithTheBucketPutDown) {
  const Clip& clip = library().channelChange;
  // One entry per frame: -1 stands for the eating pose, other values for the remote's stage with
  // the bucket on the floor. The signal stages 1, 2, 3 run twice, which makes the two zaps.
  const int remotes[] = {-1, 0, 1, 2, 3, 1, 2, 3, 1, 0, -1};
  ASSERT_EQ(clip.size(), 11u);
  for (std::size_t i = 0; i < clip.size(); ++i) {
    const Grid expected =
        remotes[i] < 0 ? eating : seated({.bucketDown = true, .remote = remotes[i]});
    EXPECT_TRUE(samePicture(clip[i].image, draw(expected))) << "frame " << i;
  }
  // This cell is the first signal dot, lit at stage 2 only. At stage 3 the signal has moved out to
  // columns 31 and 32.
  const Grid two = seated({.remote = 2});
  EXPECT_EQ(at(two, 13, 30), 'I');
  EXPECT_EQ(at(seated({.remote = 1}), 13, 30), '.');
  EXPECT_EQ(at(seated({.remote = 3}), 13, 30), '.');
}

// A cell is lit only if it is both above and left of its circle's centre. With a centre at (7, 7),
// the cell (4, 5) is three up and two left and becomes I, while (3, 7) is in the centre's own
// column and stays G.
TEST(Smoke, LightsTheUpperLeftOfEachCircle) {
  const Grid big = smoke(true);
  EXPECT_EQ(at(big, 7, 7), 'G') << "a centre is neither left of nor above itself";
  EXPECT_EQ(at(big, 4, 5), 'I');
  EXPECT_EQ(at(big, 3, 7), 'G') << "straight above a centre is not left of it";
  EXPECT_EQ(at(big, 17, 21), 'I') << "the last circle repaints the one under it";
  EXPECT_EQ(at(big, 0, 33), '.');
  EXPECT_EQ(at(big, 15, 23), 'G') << "a cell on the rim counts as inside";
  EXPECT_EQ(at(big, 15, 24), '.');

  const Grid small = smoke(false);
  EXPECT_EQ(at(small, 9, 8), 'G');
  EXPECT_EQ(at(small, 7, 7), 'I');
  // The small cloud reaches less far: in column 7 the big one still has smoke at row 3, while this
  // one is already empty at row 4.
  EXPECT_EQ(at(small, 4, 7), '.');
  EXPECT_EQ(at(small, 17, 22), 'G');
  EXPECT_EQ(at(small, 17, 23), '.');
}

TEST(ArmchairClips, FormTheChairOutOfSmokeAndHopIn) {
  const Clip& in = library().chairIn;
  const Clip& out = library().chairOut;
  ASSERT_EQ(in.size(), 13u);
  ASSERT_EQ(out.size(), 9u);
  // The order of the layers tells the story. Big smoke first covers the pet, then small smoke lies
  // between the new chair and the pet, so the chair appears under cover of the cloud.
  EXPECT_TRUE(samePicture(in[3].image, draw(layered({frontGuy(), smoke(true)}))));
  EXPECT_TRUE(samePicture(in[4].image, draw(layered({armchair(), smoke(false), frontGuy()}))));
  // The hop peaks at three rows up, one above the seated height of two, so the next frame lets the
  // figure drop into the chair.
  EXPECT_TRUE(samePicture(in[9].image, draw(layered({armchair(), raised(sideGuy(), 3)}))));
  EXPECT_TRUE(samePicture(in[10].image, draw(seated({}))));
  // The sparkles come one frame before the bucket does, and chairOut opens with this same picture,
  // its bucket already gone.
  EXPECT_TRUE(
      samePicture(in[11].image, draw(layered({seated({}), sparkles({{12, 23}, {16, 27}})}))));
  EXPECT_TRUE(samePicture(in[12].image, draw(eating)));
  EXPECT_TRUE(samePicture(out[0].image, in[11].image));
  EXPECT_TRUE(samePicture(out[6].image, draw(layered({armchair(), frontGuy(), smoke(true)}))));
  EXPECT_TRUE(samePicture(
      out[8].image, draw(layered({sparkles({{5, 2}, {9, 25}, {17, 0}, {20, 21}}), frontGuy()}))));
}

struct PopcornDraw {
  // The first two are the bounds the chunk should ask for, and wait is the number the scripted
  // source hands back. A bit of 1 means a blink.
  double low, high, wait;
  std::uint32_t bit;
  std::size_t frames;
  double seconds;
};

TEST(PopcornChunk, WaitsBlinksOnHalfTheDrawsAndMunches) {
  // Without a blink there are the wait, six munch frames and a closing one: 8 frames, 1.5 + 1.12 +
  // 0.1 = 2.72 seconds. A blink adds two frames, 0.1 shut and 1.0 open, giving 10 frames and 3.82
  // seconds.
  const PopcornDraw draws[] = {
      {1.5, 1.5, 1.5, 0, 8, 2.72},
      {1.5, 1.5, 1.5, 1, 10, 3.82},
      {2, 6, 2, 0, 8, 3.22},
      {2, 6, 6, 1, 10, 8.32},
  };
  const Clip& munch = library().munch;
  for (const PopcornDraw& d : draws) {
    ScriptedRandom random;
    random.willDrawReal(d.wait).willDraw(d.bit);
    const Clip chunk = popcornChunk(library(), d.low, d.high, random);
    // Shows that both scripted draws were used, the second one even when it decides against a
    // blink.
    EXPECT_TRUE(random.exhausted());
    EXPECT_EQ(random.lastLow, d.low);
    EXPECT_EQ(random.lastHigh, d.high);
    // A bound of 2 leaves only 0 and 1 as results, which is what makes the blink come on half the
    // draws.
    EXPECT_EQ(random.lastUpperBound, 2u);
    ASSERT_EQ(chunk.size(), d.frames) << "bit " << d.bit;
    EXPECT_NEAR(totalSeconds(chunk), d.seconds, 1e-9);
    EXPECT_DOUBLE_EQ(chunk.front().secs, d.wait);
    EXPECT_TRUE(samePicture(chunk.front().image, library().chairIn.back().image));
    // Six munch frames and the closing one end every chunk, so the munch starts at index 1 of 8
    // frames, or at 3 of 10 after a blink.
    const std::size_t munchAt = d.frames - 7;
    for (std::size_t i = 0; i < munch.size(); ++i)
      EXPECT_EQ(chunk[munchAt + i].image, munch[i].image) << "the stored munch, frame " << i;
    EXPECT_TRUE(samePicture(chunk.back().image, draw(eating)));
    EXPECT_DOUBLE_EQ(chunk.back().secs, 0.1);
  }
}

TEST(PopcornChunk, BlinksWithTheFigureOnly) {
  ScriptedRandom random;
  random.willDrawReal(3).willDraw(1);
  const Clip chunk = popcornChunk(library(), 2, 6, random);
  ASSERT_EQ(chunk.size(), 10u);
  EXPECT_TRUE(samePicture(chunk[1].image, draw(eyesShut(eating))));
  EXPECT_DOUBLE_EQ(chunk[1].secs, 0.1);
  EXPECT_TRUE(samePicture(chunk[2].image, draw(eating)));
  EXPECT_DOUBLE_EQ(chunk[2].secs, 1.0);
  // Guards the checks above: if shutting the eyes changed nothing in the picture, they would pass
  // without any blink.
  EXPECT_FALSE(samePicture(chunk[1].image, chunk[2].image));
}

}  // namespace
}  // namespace pimsel
