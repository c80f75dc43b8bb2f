/*
 * Checks the microphone, phone, box, music and candle clips against scenes rebuilt in the tests. A
 * few pictures are written out cell by cell and pin down what the scene functions draw; the clip
 * tests then call those functions to build their expected frames and compare them through
 * drawsGrids and drawsPoses. The clips that depend on chance are made from scripted draws, and the
 * ranges they ask for are checked too.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "FrameChecks.h"
#include "clips/CandleIdle.h"
#include "clips/ClipLibrary.h"
#include "clips/MicrophoneScene.h"
#include "clips/PhoneAndBoxScenes.h"
#include "clips/Poses.h"
#include "clips/SceneComposition.h"
#include "render/Glyphs.h"
#include "render/Outfit.h"
#include "render/SceneGrids.h"
#include "tests/support/ScriptedRandom.h"
#include "tests/unit/render/PictureText.h"

namespace pimsel {
namespace {

using testing::drawsGrids;
using testing::drawsPoses;
using testing::GridFrame;
using testing::looksLike;
using testing::PoseFrame;
using testing::ScriptedRandom;

// Built once, at the first call; later calls return the same clips, so references into them stay
// valid.
const ClipLibrary& library() {
  static const ClipLibrary built = buildClipLibrary();
  return built;
}

// Scripted draws that also remember every range asked for.
class RecordingRandom : public ScriptedRandom {
 public:
  std::uint32_t uniform(std::uint32_t upperBound) override {
    // Noted before the scripted draw is made, so bounds lists the requests in call order.
    bounds.push_back(upperBound);
    return ScriptedRandom::uniform(upperBound);
  }
  std::vector<std::uint32_t> bounds;
};

struct SceneClipCase {
  std::string name;
  Clip ClipLibrary::*clip;
  std::size_t frames;
  double seconds;
};

TEST(LeisureScenes, HaveTheirFrameCountsAndDurations) {
  // The durations are the sums of the frame times spelled out in the clip tests below: phoneChunk
  // is 16 frames of 0.22 s, so 3.52 s, and musicBob 16 of 0.38 s, so 6.08 s.
  const SceneClipCase cases[] = {
      {"boomIn", &ClipLibrary::boomIn, 7, 1.09},
      {"boomOut", &ClipLibrary::boomOut, 5, 0.64},
      {"phoneIn", &ClipLibrary::phoneIn, 7, 1.34},
      {"phoneChunk", &ClipLibrary::phoneChunk, 16, 3.52},
      {"phoneOut", &ClipLibrary::phoneOut, 6, 0.94},
      {"boxIn", &ClipLibrary::boxIn, 2, 0.4},
      {"boxChunk", &ClipLibrary::boxChunk, 12, 3.0},
      {"boxOut", &ClipLibrary::boxOut, 2, 0.6},
      {"musicBob", &ClipLibrary::musicBob, 16, 6.08},
  };
  for (const SceneClipCase& c : cases) {
    const Clip& clip = library().*c.clip;
    EXPECT_EQ(clip.size(), c.frames) << c.name;
    EXPECT_NEAR(totalSeconds(clip), c.seconds, 1e-9) << c.name;
    std::set<ImageRef> images;
    for (const Frame& frame : clip)
      images.insert(frame.image);
    EXPECT_EQ(images.size(), clip.size()) << c.name << ": every frame draws its own image";
  }
}

// --- The boom microphone ---------------------------------------------------------------------

Grid boomAt(int tipRow) {
  return boom({.tipRow = tipRow});
}

// The microphone fully raised with headphones on, the state the listening loop plays in; only
// sway, ripple and the eyes vary.
Grid listening(int sway, int ripple, bool shut = false) {
  return boom({.tipRow = 4, .sway = sway, .headphones = true, .ripple = ripple, .shut = shut});
}

// The visible pole fits a straight line from (4, 30) down to (16, 22): 8 columns over 12 rows, or
// two columns left for every three rows down. Rounded, that gives columns 28, 27 and 27 on rows 7
// to 9.
TEST(Boom, HeadphonesAndTheFirstRipple) {
  const Grid expected{
      "..................................",  // 0
      "..................................",  // 1
      "..................................",  // 2
      "..................................",  // 3
      ".............................GIGIG",  // 4  the wind cover, columns 29 to 33
      ".............................IGIGI",  // 5
      ".............................LGIG.",  // 6
      "............................L.....",  // 7
      ".........HHHHHHHHHHH.......L..I.I.",  // 8  headband; ripple at columns 30 and 32
      "......SSHHXXXXXXXXXXXX.....L......",  // 9
      "......SSHHXXXXXXXXXXXX....L.......",  // 10
      "......SHHHXXXXXXXXXXXX...L........",  // 11 ear cup
      "......SHHHXX..XXXXXX.....L........",  // 12
      "......SHHHXX..XXXXXX....L.........",  // 13
      "......SSSSXXXXXXXXXXXX.L..........",  // 14
      "......SSSSXXXXXXXXXXXXXX..........",  // 15 hands on the pole
      "......SSSSXXXXXXXXXXXXXX..........",  // 16 the pole's foot under the hands
      "......SSSSXXXXXXXXXXXX............",  // 17
      "......SSSSXXXXXXXXXXXX............",  // 18
      "......SSSSXXXXXXXXXXXX............",  // 19
      "......SS..XX....XX..XX............",  // 20
      ".....SSS.XXX...XXX.XXX............",  // 21
      ".....SS..XX....XX..XX.............",  // 22
  };
  EXPECT_TRUE(looksLike(draw(listening(0, 1)), expected));
}

// Swaying one column right pushes the wind cover's last column and a ripple cell off the
// canvas; both are dropped.
TEST(Boom, SwayedSecondRippleLosesItsCellsPastTheEdge) {
  // Only the top end sways; the body and the pole's foot stay put. The line now spans 9 columns
  // over the same 12 rows, so row 10 moves from column 26 to 27 while row 13 stays at 24.
  const Grid expected{
      "..................................",  // 0
      "..................................",  // 1
      "..................................",  // 2
      "..................................",  // 3
      "..............................GIGI",  // 4
      "..............................IGIG",  // 5
      "..............................LGIG",  // 6
      ".............................L..I.",  // 7  ripple at (7, 32)
      ".........HHHHHHHHHHH........L.....",  // 8
      "......SSHHXXXXXXXXXXXX.....L..I...",  // 9  ripple at (9, 30); (9, 34) is off the canvas
      "......SSHHXXXXXXXXXXXX.....L......",  // 10
      "......SHHHXXXXXXXXXXXX....L.......",  // 11
      "......SHHHXX..XXXXXX.....L........",  // 12
      "......SHHHXX..XXXXXX....L.........",  // 13
      "......SSSSXXXXXXXXXXXX..L.........",  // 14
      "......SSSSXXXXXXXXXXXXXX..........",  // 15
      "......SSSSXXXXXXXXXXXXXX..........",  // 16
      "......SSSSXXXXXXXXXXXX............",  // 17
      "......SSSSXXXXXXXXXXXX............",  // 18
      "......SSSSXXXXXXXXXXXX............",  // 19
      "......SS..XX....XX..XX............",  // 20
      ".....SSS.XXX...XXX.XXX............",  // 21
      ".....SS..XX....XX..XX.............",  // 22
  };
  EXPECT_TRUE(looksLike(draw(listening(1, 2)), expected));
}

TEST(Boom, PlainPoleRunsFromTheHandsToTheMicrophone) {
  const Grid grid = boomAt(4);
  EXPECT_EQ(grid[4].substr(29), "GIGIG");
  // The pole's top end (4, 30) lies under the wind cover; the cell below it shows the pole.
  EXPECT_EQ(grid[7][28], 'L');
  EXPECT_EQ(grid[14][23], 'L');
  // Comparing the whole row rules out both the headband on the left and ripple cells on the right.
  EXPECT_EQ(grid[8], std::string(27, '.') + "L......") << "no headband, no ripple";
  // Shutting the eyes fills only their upper row: columns 12 to 13 and 20 to 21 of row 12 take the
  // body colour, and row 13 stays open. The lambda runs at once and returns the edited copy.
  EXPECT_EQ(boom({.tipRow = 4, .shut = true}), [] {
    Grid shut = boomAt(4);
    shut[12].replace(12, 2, "XX");
    shut[12].replace(20, 2, "XX");
    return shut;
  }());
}

TEST(Boom, SkipsWhateverFallsOffTheCanvas) {
  // The scenes leave the 23 by 34 canvas on different sides: row 21 is near the bottom, row -3
  // with sway -40 is above and far to the left, and row 30 is below the last row.
  for (const Boom& scene :
       {Boom{.tipRow = 21, .sway = 3, .ripple = 2}, Boom{.tipRow = -3, .sway = -40, .ripple = 1},
        Boom{.tipRow = 30, .sway = 10, .headphones = true, .ripple = 1}}) {
    const Grid grid = boom(scene);
    ASSERT_EQ(grid.size(), 23u);
    for (const std::string& row : grid)
      EXPECT_EQ(row.size(), 34u);
  }
}

TEST(MicrophoneClips, SwingThePoleUpAndDownWithHeadphonesOnlyAtTheTop) {
  // Cells are given as row, then column. A smaller tipRow is higher up, so 14, 9, 4 raises the
  // pole and the reverse order lowers it.
  const std::vector<Cell> twinkles{{10, 25}, {16, 29}, {5, 30}};
  const Grid withHeadphones = listening(0, 0);
  EXPECT_TRUE(drawsGrids(library().boomIn, {{frontGuy(), 0.15},
                                            {layered({frontGuy(), sparkles(twinkles)}), 0.1},
                                            {sideGuy(), 0.15},
                                            {boomAt(14), 0.12},
                                            {boomAt(9), 0.12},
                                            {boomAt(4), 0.15},
                                            {withHeadphones, 0.3}}));
  // Not an exact mirror of boomIn: the headphones are gone from the first frame, and the sparkles
  // lie over the side view instead of the front view.
  EXPECT_TRUE(drawsGrids(library().boomOut, {{boomAt(4), 0.15},
                                             {boomAt(9), 0.12},
                                             {boomAt(14), 0.12},
                                             {layered({sideGuy(), sparkles(twinkles)}), 0.1},
                                             {frontGuy(), 0.15}}));
}

// The ten loop frames last 1.5 s and the settling frame 0.2 s, which makes 1.7 s; the blink adds
// 0.1 s.
TEST(ListeningChunk, PulsesRipplesNodsAndBlinksHalfTheTime) {
  // The ripple runs through 0, 1, 2 from frame to frame, and the sway comes on the last frame of
  // each five, frames 4 and 9.
  std::vector<GridFrame> loop;
  for (int i = 0; i < 10; ++i)
    loop.push_back({listening(i == 4 || i == 9 ? 1 : 0, i % 3), 0.15});
  const GridFrame settle{listening(0, 0), 0.2};
  const GridFrame blink{listening(0, 0, true), 0.1};

  std::vector<GridFrame> withoutBlink = loop;
  withoutBlink.push_back(settle);
  std::vector<GridFrame> withBlink = loop;
  // The blink goes before the settling frame, so either way the chunk ends with open eyes, no sway
  // and no ripple.
  withBlink.push_back(blink);
  withBlink.push_back(settle);

  RecordingRandom plain;
  plain.willDraw(0);
  const Clip open = listeningChunk(plain);
  EXPECT_TRUE(drawsGrids(open, withoutBlink));
  EXPECT_NEAR(totalSeconds(open), 1.7, 1e-9);

  RecordingRandom blinking;
  blinking.willDraw(1);
  const Clip shut = listeningChunk(blinking);
  EXPECT_TRUE(drawsGrids(shut, withBlink));
  EXPECT_NEAR(totalSeconds(shut), 1.8, 1e-9);

  // Exactly one draw per chunk, from the range 0 to 1. A further draw in listeningChunk would also
  // shift what later code gets from the same random source.
  EXPECT_EQ(plain.bounds, std::vector<std::uint32_t>{2});
  EXPECT_EQ(blinking.bounds, std::vector<std::uint32_t>{2});
  // A generator draws afresh at every call.
  EXPECT_NE(open[0].image, shut[0].image);
}

// --- The phone on the bed --------------------------------------------------------------------

int talkAt(int i) {
  // Frames 4 to 9 give 1, 2, 3, 1, 2, 3 dots and the others none. For frame 9, (9 - 4) % 3 + 1 is
  // 3.
  return i >= 4 && i <= 9 ? (i - 4) % 3 + 1 : 0;
}

TEST(LyingOnPhone, OnlyTheParityOfTheKickMatters) {
  EXPECT_EQ(lyingOnPhone(0, true, false, 2), lyingOnPhone(2, true, false, 2));
  EXPECT_EQ(lyingOnPhone(1, false, true, 0), lyingOnPhone(3, false, true, 0));
  // In C++ -1 % 2 is -1, not 1, so a parity test written as kick % 2 == 1 would fail here.
  EXPECT_EQ(lyingOnPhone(-1, true, false, 0), lyingOnPhone(1, true, false, 0));
}

// Between kicks the same cells are painted; only the leg in front turns orange and the other
// falls into shade.
TEST(LyingOnPhone, KickSwapsOnlyTheLegColours) {
  const Grid even = lyingOnPhone(0, true, false, 1);
  const Grid odd = lyingOnPhone(1, true, false, 1);
  int swapped = 0;
  for (std::size_t r = 0; r < even.size(); ++r) {
    for (std::size_t c = 0; c < even[r].size(); ++c) {
      if (even[r][c] == odd[r][c]) continue;
      // The first letter is the cell at the even kick, the second the same cell at the odd one.
      const std::string pair{even[r][c], odd[r][c]};
      EXPECT_TRUE(pair == "SX" || pair == "XS") << "(" << r << ", " << c << ") " << pair;
      // On rows 9 to 11 only the raised foot and shin at columns 8 and 9 may change; on the other
      // rows the legs lie within columns 4 to 11.
      EXPECT_TRUE(r >= 9 && r <= 11 ? c >= 8 && c <= 9 : c >= 4 && c <= 11)
          << "(" << r << ", " << c << ") is no leg cell";
      ++swapped;
    }
  }
  // Without this the test would pass when the two grids are equal, since the loop would then check
  // nothing.
  EXPECT_GT(swapped, 4);
  // The foot of leg B, above the body, is orange when it is in front.
  EXPECT_EQ(even[9][8], 'X');
  EXPECT_EQ(odd[9][8], 'S');
}

TEST(LyingOnPhone, EyesPhoneAndSpeechDots) {
  const Grid open = lyingOnPhone(0, false, false, 0);
  // Columns 19 to 25 hold both eyes. The grid marks them with 'E', while the written-out picture
  // further down shows the eye cells as '.'.
  EXPECT_EQ(open[14].substr(19, 7), "EEXXXEE");
  EXPECT_EQ(open[15].substr(19, 7), "EEXXXEE");
  const Grid shut = lyingOnPhone(0, false, true, 0);
  EXPECT_EQ(shut[14].substr(19, 7), "XXXXXXX") << "above shut eyes the face stays orange";
  // Shut eyes lose only their upper row; the lower one is the same as when they are open.
  EXPECT_EQ(shut[15].substr(19, 7), "EEXXXEE");

  // A talk value of 0 leaves the dots' row blank.
  EXPECT_EQ(open[8], std::string(34, '.'));
  EXPECT_EQ(open[11].substr(26, 3), "...") << "no phone";
  const Grid calling = lyingOnPhone(0, true, false, 0);
  EXPECT_EQ(calling[10].substr(27, 2), "HH");
  EXPECT_EQ(calling[11].substr(27, 2), "VH");
  EXPECT_EQ(calling[15].substr(26, 2), "XX");

  // The dots come even without the phone.
  EXPECT_EQ(lyingOnPhone(0, false, false, 1)[8].substr(27), ".I.....");
  // The dots lie on row 8 at columns 28, 30 and 32 and fill up from the left, one for each step of
  // the last argument.
  EXPECT_EQ(lyingOnPhone(0, false, false, 2)[8].substr(27), ".I.I...");
  EXPECT_EQ(lyingOnPhone(0, true, false, 3)[8].substr(27), ".I.I.I.");
}

// Frame 9 combines an odd kick, shut eyes and talkAt(9), which is 3. The picture is written out by
// hand because the next test takes its expected frames from lyingOnPhone itself and would not
// notice a change in what that function draws.
TEST(PhoneChunk, BlinksOnFrameNineUnderThreeDots) {
  const Grid expected{
      "..................................",  // 0
      "..................................",  // 1
      "..................................",  // 2
      "..................................",  // 3
      "..................................",  // 4
      "..................................",  // 5
      "..................................",  // 6
      "..................................",  // 7
      "............................I.I.I.",  // 8  three speech dots
      "........SS........................",  // 9  the leg behind, in shade
      "........SS.................HH.....",  // 10 the handset
      "........SS.................VH..BBB",  // 11 its lit screen; the headboard
      "....XX..SSSSSSSSSSSSSSSSSS.HH..BBB",  // 12 the leg in front
      ".....XX.SSSSSSSSSSSSSSSSSS.HH..BBB",  // 13
      "......XX.XXXXXXXXXXXXXXXXX.HH..BBB",  // 14 shut: no eyes on this row
      ".......XXXXXXXXXXXX..XXX..XX...BBB",  // 15 the hand holding the phone
      "........XXXXXXXXXXXXXXXXXXXX...BBB",  // 16
      ".........XXXXXXXXXXXXXXXXXIIIIIBBB",  // 17 pillow
      ".........XXXXXXXXXXXXXXXXXIIIIIBBB",  // 18
      "..IIIIIIIIIIIIIIIIIIIIIIIIIIIIIBBB",  // 19 sheet
      "..CCCCCCCCCCCCCCCCCCCCCCCCCCCCCBBB",  // 20 mattress
      "...B..........................B...",  // 21 legs of the bed
      "...B..........................B...",  // 22
  };
  EXPECT_TRUE(looksLike(library().phoneChunk[9].image, expected));
}

TEST(PhoneChunk, KicksEveryFrameAndCountsTheDotsTwice) {
  std::vector<GridFrame> expected;
  // The running index serves as the kick, so the legs swap on each frame. With an even number of
  // frames they also swap when the chunk is played again straight after itself, from odd frame 15
  // to even frame 0.
  for (int i = 0; i < 16; ++i)
    expected.push_back({lyingOnPhone(i, true, i == 9, talkAt(i)), 0.22});
  EXPECT_TRUE(drawsGrids(library().phoneChunk, expected));
}

TEST(PhoneClips, BringTheBedThenThePhoneAndTakeThemAway) {
  const std::vector<Cell> bedTwinkles{{15, 3}, {12, 30}, {19, 27}};
  const Grid phoneTwinkle = sparkles({{9, 27}});
  const Grid lying = lyingOnPhone(0, false, false, 0);
  const Grid jumping = layered({bed(), raised(sideGuy(), 6)});
  EXPECT_TRUE(drawsGrids(library().phoneIn, {{frontGuy(), 0.15},
                                             {layered({frontGuy(), sparkles(bedTwinkles)}), 0.1},
                                             {layered({bed(), frontGuy()}), 0.3},
                                             {jumping, 0.12},
                                             {lying, 0.25},
                                             {layered({lying, phoneTwinkle}), 0.12},
                                             {lyingOnPhone(0, true, false, 0), 0.3}}));
  // The frames of phoneIn in reverse, without its last one that shows the phone, and with some
  // times changed: lying lasts 0.2 s here instead of 0.25 s.
  EXPECT_TRUE(drawsGrids(library().phoneOut, {{layered({lying, phoneTwinkle}), 0.12},
                                              {lying, 0.2},
                                              {jumping, 0.12},
                                              {layered({bed(), frontGuy()}), 0.25},
                                              {layered({frontGuy(), sparkles(bedTwinkles)}), 0.1},
                                              {frontGuy(), 0.15}}));
}

TEST(Bed, HasHeadboardPillowSheetMattressAndLegs) {
  const Grid grid = bed();
  EXPECT_EQ(grid[10], std::string(34, '.'));
  EXPECT_EQ(grid[11], std::string(31, '.') + "BBB");
  // The pillow spans columns 23 to 30. In the phone scene the lying body covers its first three
  // columns, so only five show there.
  EXPECT_EQ(grid[17], std::string(23, '.') + "IIIIIIII" + "BBB");
  EXPECT_EQ(grid[19], ".." + std::string(29, 'I') + "BBB");
  EXPECT_EQ(grid[20], ".." + std::string(29, 'C') + "BBB");
  EXPECT_EQ(grid[22], "...B" + std::string(26, '.') + "B...");
}

// The head finder would take the lying body for a head; every lying frame must carry the
// registered lying head instead, so a hat lands on it.
TEST(PhoneClips, EveryLyingFrameWearsItsHatOnTheLyingHead) {
  struct Lying {
    const char* name;
    const Clip& clip;
    std::size_t first;
    std::size_t last;
  };
  // Both ends are inclusive. The other frames of phoneIn and phoneOut show a standing or jumping
  // figure, whose head is elsewhere.
  const Lying lyingFrames[] = {{"phoneIn", library().phoneIn, 4, 6},
                               {"phoneChunk", library().phoneChunk, 0, 15},
                               {"phoneOut", library().phoneOut, 0, 1}};
  for (const Lying& l : lyingFrames) {
    for (std::size_t i = l.first; i <= l.last; ++i) {
      const ImageRef& image = l.clip.at(i).image;
      // The hat is stamped by hand at row 6, column 19 on the undressed picture, so the expected
      // result does not depend on how dress finds the head.
      Grid hatted = testing::pictureOf(image);
      stamp(hatted, glyphPartyHat(), 6, 19);
      EXPECT_TRUE(looksLike(dress(image, Look{.hat = Hat::party}), hatted))
          << l.name << " frame " << i;
    }
  }
}

// --- Box, music and candle -------------------------------------------------------------------

TEST(BoxClips, PuffTrotAndSmile) {
  EXPECT_TRUE(
      drawsPoses(library().boxIn, {{{.extra = Extra::poof()}, 0.1}, {{.prop = Prop::box()}, 0.3}}));
  std::vector<PoseFrame> trot;
  // Even frames stand at lift 0 with step 1, odd ones rise to 0.5 with step 2; twelve frames of
  // 0.25 s make 3 s.
  for (int i = 0; i < 12; ++i) {
    const bool odd = i % 2 == 1;
    trot.push_back({{.lift = odd ? 0.5 : 0.0, .prop = Prop::box(), .step = odd ? 2 : 1}, 0.25});
  }
  EXPECT_TRUE(drawsPoses(library().boxChunk, trot));
  EXPECT_TRUE(
      drawsPoses(library().boxOut, {{{.prop = Prop::box()}, 0.2}, {{.eyes = Eyes::happy}, 0.4}}));
}

TEST(MusicBob, BobsOnOddBeatsAndSmilesOnTheFifthOfEachEight) {
  std::vector<PoseFrame> expected;
  for (int i = 0; i < 16; ++i) {
    // Counting from 0, the fifth beat of each eight is index 4, then 12. Both are even, so a smile
    // never falls on a raised beat. The note is given the running index up to 15.
    expected.push_back({{.lift = i % 2 == 1 ? 1.0 : 0.0,
                         .eyes = i == 4 || i == 12 ? Eyes::happy : Eyes::open,
                         .extra = Extra::note(i)},
                        0.38});
  }
  EXPECT_TRUE(drawsPoses(library().musicBob, expected));
}

struct CandleCase {
  // Waiting frames on top of the fixed twelve.
  std::uint32_t extraWaits;
  std::uint32_t ending;
  std::vector<PoseFrame> endingFrames;
  std::size_t frames;
  double seconds;
};

TEST(CandleIdle, WaitsThenEndsOneOfFourWaysWithTheFlameFlickeringThroughout) {
  // The endings are written without a candle; the loop over the cases adds it to each frame.
  const std::vector<PoseFrame> blink{{{.eyes = Eyes::closed}, 0.1}, {rest, 0.3}};
  const std::vector<PoseFrame> glance{
      {{.lookX = -0.9}, 0.7}, {rest, 0.15}, {{.lookX = 0.9}, 0.7}, {rest, 0.2}};
  const std::vector<PoseFrame> yawn{{{.eyes = Eyes::half}, 0.25},
                                    {{.lift = 1, .eyes = Eyes::closed, .yawn = true}, 0.9},
                                    {{.eyes = Eyes::closed, .yawn = true}, 0.3},
                                    {{.eyes = Eyes::half}, 0.6},
                                    {rest, 0.2}};
  const std::vector<PoseFrame> drowsy{{{.eyes = Eyes::half}, 1.2}, {rest, 0.3}};
  // Duration is (12 + extraWaits) * 0.3 s plus the ending. The yawn's five frames take 2.25 s, so
  // 16 extra waits give 28 * 0.3 + 2.25 = 10.65 s in 28 + 5 = 33 frames.
  const CandleCase cases[] = {
      {0, 0, blink, 14, 4.0},  // the shortest
      {0, 1, glance, 16, 5.35}, {0, 2, yawn, 17, 5.85},   {0, 3, drowsy, 14, 5.1},
      {5, 3, drowsy, 19, 6.6},  {16, 2, yawn, 33, 10.65},  // the longest
  };
  for (const CandleCase& c : cases) {
    RecordingRandom random;
    // The order matters: the first draw sets the extra waits, the second picks the ending.
    random.willDraw(c.extraWaits).willDraw(c.ending);
    const Clip clip = candleIdle(random);

    std::vector<PoseFrame> expected(12 + c.extraWaits, PoseFrame{rest, 0.3});
    expected.insert(expected.end(), c.endingFrames.begin(), c.endingFrames.end());
    // The flame's phase counts on through the whole clip and does not restart at the ending. After
    // 17 waiting frames the ending begins at phase 2, after 28 at phase 1. With just the twelve
    // fixed waits it begins at phase 0, where a restart would go unnoticed, so the longer cases
    // matter.
    for (std::size_t k = 0; k < expected.size(); ++k)
      expected[k].pose.prop = Prop::candle(int(k % 3));

    const std::string label = std::to_string(c.extraWaits) + "/" + std::to_string(c.ending);
    EXPECT_EQ(clip.size(), c.frames) << label;
    EXPECT_NEAR(totalSeconds(clip), c.seconds, 1e-9) << label;
    EXPECT_TRUE(drawsPoses(clip, expected)) << label;
    // Bounds of 17 and 4 allow 0 to 16 extra waits and four endings. The random source is new for
    // each case, so the list holds that clip's draws alone.
    EXPECT_EQ(random.bounds, (std::vector<std::uint32_t>{17, 4})) << label;
  }
}

}  // namespace
}  // namespace pimsel
