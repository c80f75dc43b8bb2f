/*
 * Rebuilds the sign and party clips as lists of poses with durations and checks that the library's
 * clips draw the same. Small helpers yield the rise, bob, sinking and hops, and the + operator
 * joins them in playing order. Frame counts and total seconds are also written out as plain
 * numbers, so a slip in a helper does not go unnoticed. The last tests look at the drawn pictures
 * themselves, for the colour of the board and the full STOP sign.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FrameChecks.h"
#include "clips/ClipLibrary.h"
#include "clips/SignClips.h"
#include "tests/unit/render/PictureText.h"

namespace pimsel {
namespace {

using testing::drawsPoses;
using testing::PoseFrame;
using testing::withLift;

const ClipLibrary& library() {
  static const ClipLibrary built = buildClipLibrary();
  return built;
}

// The pose comes in by value, so the caller's pose keeps its own prop while the copy gets the new
// one.
Pose holding(Pose pose, Prop prop) {
  pose.prop = prop;
  return pose;
}

std::vector<PoseFrame> frames(const std::vector<Pose>& poses, double secs) {
  std::vector<PoseFrame> result;
  for (const Pose& pose : poses)
    result.push_back({pose, secs});
  return result;
}

std::vector<PoseFrame> operator+(std::vector<PoseFrame> a, const std::vector<PoseFrame>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Four frames of 0.07 s, 0.28 s in all. The last lift of 1.5 overshoots the resting height of 0
// before the next part of the clip settles on it.
std::vector<PoseFrame> rising(const Pose& pose) {
  return frames({withLift(pose, -20), withLift(pose, -12), withLift(pose, -4), withLift(pose, 1.5)},
                0.07);
}

// Three frames, 0.21 s in all, which mirror the rise without its overshoot and end at the depth
// where the rise began.
std::vector<PoseFrame> sinking(const Pose& pose) {
  return frames({withLift(pose, -4), withLift(pose, -12), withLift(pose, -20)}, 0.07);
}

// One bob is the resting pose and then the pose at lift 1.0, 0.7 s together. The lift replaces the
// pose's own, and zero or fewer times give an empty list.
std::vector<PoseFrame> bobbing(const Pose& pose, int times) {
  std::vector<PoseFrame> result;
  for (int i = 0; i < times; ++i)
    result = result + frames({pose, withLift(pose, 1.0)}, 0.35);
  return result;
}

// Two jumps in confetti phases 0 to 9, then landing under phase 10.
std::vector<PoseFrame> hops(Prop held, double landingSecs) {
  // Five lifts make one jump, 2, 4, 4, 2 and back to 0, and the index doubles as the confetti
  // phase. The ten frames take 1 s, so a landing of 0.5 s gives 1.5 s in 11 frames.
  const double lifts[] = {2, 4, 4, 2, 0, 2, 4, 4, 2, 0};
  std::vector<PoseFrame> result;
  for (int i = 0; i < 10; ++i) {
    result.push_back({{.lift = lifts[i],
                       .arms = Arms::up(),
                       .eyes = Eyes::happy,
                       .prop = held,
                       .extra = Extra::confetti(i)},
                      0.1});
  }
  // The landing drops the raised arms but keeps the happy eyes and the prop.
  result.push_back(
      {{.eyes = Eyes::happy, .prop = held, .extra = Extra::confetti(10)}, landingSecs});
  return result;
}

TEST(SignPoses, WearTheHardHatAndHoldTheirSideAtFullWidth) {
  EXPECT_EQ(slowPose(),
            (Pose{.arms = Arms::waveOut(), .prop = Prop::sign(false, 1.0), .hardHat = true}));
  EXPECT_EQ(stopPose(), (Pose{.arms = Arms::waveOut(),
                              .eyes = Eyes::wide,
                              .prop = Prop::sign(true, 1.0),
                              .hardHat = true}));
}

// A pose's own lift must not add to the rise or the sinking.
TEST(SignMotions, PopUpAndDuckDownReplaceOnlyTheLift) {
  // The lift of 7 has to vanish from the result, while the sideways look of 0.5 has to survive. A
  // motion that built its poses from scratch would lose the look.
  Pose pose = stopPose();
  pose.lift = 7;
  pose.lookX = 0.5;
  EXPECT_TRUE(drawsPoses(popUp(pose), rising(pose)));
  EXPECT_TRUE(drawsPoses(duckDown(pose), sinking(pose)));
}

TEST(SignMotions, SignBobAlternatesTwoSharedImages) {
  const Clip bob = signBob(slowPose(), 4);
  EXPECT_TRUE(drawsPoses(bob, bobbing(slowPose(), 4)));
  ASSERT_EQ(bob.size(), 8u);
  // Identity is what counts from here on: two images are made for the whole bob, and every later
  // frame reuses one of them instead of drawing its own.
  EXPECT_NE(bob[0].image, bob[1].image);
  for (std::size_t i = 2; i < bob.size(); ++i)
    EXPECT_EQ(bob[i].image, bob[i % 2].image) << "frame " << i;

  EXPECT_TRUE(signBob(slowPose(), 0).empty());
  EXPECT_TRUE(signBob(slowPose(), -1).empty());
}

struct SignClipCase {
  std::string name;
  Clip ClipLibrary::*clip;
  std::size_t frames;
  double seconds;
  std::vector<PoseFrame> poses;
};

std::vector<SignClipCase> signClips() {
  const Pose slow = slowPose();
  const Pose stop = stopPose();
  // The flip's 0.5 and 0.15 are board widths; every turning frame lasts 0.07 s.
  const std::vector<PoseFrame> flip{{holding(slow, Prop::sign(false, 0.5)), 0.07},
                                    {holding(slow, Prop::sign(false, 0.15)), 0.07},
                                    {holding(stop, Prop::sign(true, 0.15)), 0.07},
                                    {holding(stop, Prop::sign(true, 0.5)), 0.07}};
  // The battery fills in 0.5 + 6 * 0.12 + 0.3 = 1.52 s over 8 frames. The full level appears
  // twice, first with wide eyes and then with happy ones. With the 1.5 s of hops this makes the
  // party's 3.02 s.
  std::vector<PoseFrame> filling{{{.eyes = Eyes::wide, .prop = Prop::battery(0)}, 0.5}};
  for (int level = 1; level <= 6; ++level)
    filling.push_back({{.eyes = Eyes::wide, .prop = Prop::battery(level)}, 0.12});
  filling.push_back({{.eyes = Eyes::happy, .prop = Prop::battery(6)}, 0.3});

  // The literals can be checked by hand. For stopSign the frames are 4 + 1 + 4 + 1 + 10 + 3 = 23
  // and the seconds 0.28 + 0.5 + 0.28 + 0.3 + 3.5 + 0.21 = 5.07.
  return {
      {"slowSign", &ClipLibrary::slowSign, 16, 3.79,
       rising(slow) + bobbing(slow, 4) + frames({slow}, 0.5) + sinking(slow)},
      {"stopSign", &ClipLibrary::stopSign, 23, 5.07,
       rising(slow) + frames({slow}, 0.5) + flip + frames({stop}, 0.3) + bobbing(stop, 5) +
           sinking(stop)},
      {"resetParty", &ClipLibrary::resetParty, 19, 3.02, filling + hops(Prop::battery(6), 0.5)},
      // No prop: the birthday's party hat comes from the outfit, not from the clip.
      {"birthdayParty", &ClipLibrary::birthdayParty, 11, 1.6, hops(Prop::none(), 0.6)},
  };
}

TEST(SignClips, HaveTheirFramesPosesAndDurations) {
  for (const SignClipCase& c : signClips()) {
    const Clip& clip = library().*c.clip;
    EXPECT_EQ(clip.size(), c.frames) << c.name;
    EXPECT_NEAR(totalSeconds(clip), c.seconds, 1e-9) << c.name;
    EXPECT_TRUE(drawsPoses(clip, c.poses)) << c.name;
  }
}

std::size_t cellsOf(const Grid& picture, char ch) {
  std::size_t count = 0;
  for (const std::string& row : picture)
    count += std::size_t(std::count(row.begin(), row.end(), ch));
  return count;
}

// Once the board has turned past its edge the yellow "SLOW" side never comes back.
TEST(SignClips, StopSignShowsSlowOnlyBeforeTheTurn) {
  const Clip& clip = library().stopSign;
  ASSERT_EQ(clip.size(), 23u);
  for (std::size_t i = 0; i < clip.size(); ++i) {
    const bool showsSlow = cellsOf(testing::pictureOf(clip[i].image), 'y') > 0;
    // Frames 0 to 3 rise, 4 holds still, and 5 and 6 narrow the SLOW side. Frame 7 is the first to
    // carry the red side, so the yellow has to end at 6.
    EXPECT_EQ(showsSlow, i <= 6) << "frame " << i;
  }
}

TEST(SignClips, StopSignAtFullWidth) {
  // Red board with "STOP" in white above the hard hat; "?" marks the renderer's soft edges.
  const Grid expected{
      ".................?rrrrrrrrrrrr?...",  // 0
      "................??rrrrrrrrrrrr??..",  // 1
      "................?rIrrrIrIrIrrIr?..",  // 2
      "................?rIIrrIrIrIrIIr?..",  // 3
      ".......YYYYYYYY.?rrrrrIrIrIrrrr?..",  // 4
      "......YYYYYYYYYY??IIrrIrIIIrrr??..",  // 5
      "......YYYYYYYYYY.?rrrrrrrrrrrr?...",  // 6
      "...YYYYYYYYYYYYYYY????XX??????....",  // 7
      "....XXXXXXXXXXXXXX....XX?.........",  // 8
      "....XXXXXXXXXXXXXX....XX?.........",  // 9
      "....XX??XXXXXX??XX....XX..........",  // 10
      "....XX..XXXXXX..XXXXXX............",  // 11
      "....XX..XXXXXX..XXXXXX............",  // 12
      "XXXXXXXXXXXXXXXXXX................",  // 13
      "XXXXXXXXXXXXXXXXXX................",  // 14
      "XXXX??????????????................",  // 15
      "XXXX??????????????................",  // 16
      "....XXXXXXXXXXXXXX................",  // 17
      "....XXXXXXXXXXXXXX................",  // 18
      "....XX..XX..XX..XX................",  // 19
      "....XX..XX..XX..XX................",  // 20
      "....XX..XX..XX..XX................",  // 21
      "....XX..XX..XX..XX................",  // 22
  };
  // Four rising frames, one pause and four turning frames come first, so index 9 is the still STOP
  // pose with the board at full width.
  EXPECT_TRUE(testing::looksLike(library().stopSign[9].image, expected));
}

}  // namespace
}  // namespace pimsel
