/*
 * Checks the clips of the pet's activities and the functions that choose among them. A table fixes
 * the frame count and length of the stored clips, and separate tests then look at single frames.
 * Two kinds of equality are used on purpose: image identity where a clip must reuse stored images,
 * and equal pixels where the expected pose is drawn here. Reading is the exception among the
 * loops, as each chunk is made anew from random draws, so a scripted source supplies those draws
 * and records the ranges asked for.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "SamePicture.h"
#include "clips/ActivityClips.h"
#include "clips/ClipLibrary.h"
#include "clips/OfficialSequence.h"
#include "clips/WorkClips.h"
#include "render/FigureRenderer.h"
#include "tests/support/ScriptedRandom.h"

namespace pimsel {
namespace {

using testing::samePicture;
using testing::ScriptedRandom;

const ClipLibrary& library() {
  static const ClipLibrary built = buildClipLibrary();
  return built;
}

// The set works by image identity, so its size tells how many separate drawings a clip uses, even
// if some of them look alike.
std::set<ImageRef> imagesOf(const Clip& clip) {
  std::set<ImageRef> images;
  for (const Frame& frame : clip)
    images.insert(frame.image);
  return images;
}

// The same images for the same times, frame by frame.
::testing::AssertionResult sameFrames(const Clip& actual, const Clip& expected) {
  // The lengths have to agree first, since the loop below indexes both clips by the size of one.
  if (actual.size() != expected.size())
    return ::testing::AssertionFailure() << actual.size() << " frames, not " << expected.size();
  for (std::size_t i = 0; i < actual.size(); ++i) {
    if (actual[i].image != expected[i].image || actual[i].secs != expected[i].secs)
      return ::testing::AssertionFailure() << "frame " << i << " differs";
  }
  return ::testing::AssertionSuccess();
}

Pose withButton(Pose pose) {
  pose.prop = buttonUp;
  return pose;
}

struct ClipCase {
  std::string name;
  Clip ClipLibrary::*clip;
  std::size_t frames;
  double seconds;
};

// Lengths built on tick follow the official sequence: 17 ticks to take the laptop out and 10 to
// put it away, plus a closing 0.6 s. Typing is 3 ticks or 0.25 s, and its chunk repeats that 12
// times, giving 36 frames in 3 s.
const ClipCase workClips[] = {
    {"laptopOut", &ClipLibrary::laptopOut, 12, 17 * tick},
    {"typing", &ClipLibrary::typing, 3, 0.25},
    {"typingChunk", &ClipLibrary::typingChunk, 36, 3},
    {"laptopAway", &ClipLibrary::laptopAway, 9, 10 * tick + 0.6},
    {"alert", &ClipLibrary::alert, 12, 4.18},
    {"questionAlert", &ClipLibrary::questionAlert, 12, 4.18},
    {"readIn", &ClipLibrary::readIn, 3, 0.85},
    {"readOut", &ClipLibrary::readOut, 2, 0.5},
    {"buttonIn", &ClipLibrary::buttonIn, 3, 0.52},
    {"buttonChunk", &ClipLibrary::buttonChunk, 7, 1.95},
    {"buttonOut", &ClipLibrary::buttonOut, 2, 0.27},
    {"passedHop", &ClipLibrary::passedHop, 7, 0.9},
    {"failedShrug", &ClipLibrary::failedShrug, 5, 1.72},
    {"surfIn", &ClipLibrary::surfIn, 6, 0.82},
    {"surfChunk", &ClipLibrary::surfChunk, 16, 1.92},
    {"surfOut", &ClipLibrary::surfOut, 4, 0.52},
};

TEST(WorkClips, HaveTheirFrameCountsAndDurations) {
  for (const ClipCase& c : workClips) {
    const Clip& clip = library().*c.clip;
    EXPECT_EQ(clip.size(), c.frames) << c.name;
    EXPECT_NEAR(totalSeconds(clip), c.seconds, 1e-9) << c.name;
    for (const Frame& frame : clip) {
      EXPECT_GT(frame.secs, 0) << c.name;
      EXPECT_NE(frame.image, nullptr) << c.name;
    }
  }
}

// The laptop clips play the hand-drawn images themselves, cut where the typing starts and
// where the lid folds.
TEST(LaptopClips, TakeOutAndPutAwayTheLaptopWithTheOfficialImages) {
  const std::vector<ImageRef>& official = library().officialImages;
  // The list may be shorter than the clip, because laptopAway has a ninth frame that is not an
  // official image.
  const auto expectFrames = [&](const Clip& clip, const std::vector<std::size_t>& frames,
                                const std::string& name) {
    ASSERT_GE(clip.size(), frames.size()) << name;
    for (std::size_t i = 0; i < frames.size(); ++i)
      EXPECT_EQ(clip[i].image, official[frames[i]]) << name << " frame " << i;
  };

  const Clip& out = library().laptopOut;
  expectFrames(out, {0, 1, 2, 1, 2, 3, 4, 5, 6, 7, 8, 9}, "laptopOut");
  // The first entry lasts 4 ticks, 4/12 of a second.
  EXPECT_DOUBLE_EQ(out.front().secs, 1.0 / 3);
  EXPECT_DOUBLE_EQ(out[4].secs, 2 * tick);

  const Clip& away = library().laptopAway;
  expectFrames(away, {13, 14, 15, 16, 17, 18, 19, 0}, "laptopAway");
  ASSERT_EQ(away.size(), 9u);
  EXPECT_DOUBLE_EQ(away[7].secs, 2 * tick);
  EXPECT_DOUBLE_EQ(away[8].secs, 0.6);
  // This closing frame is a drawn pose and not one of the official images, so it is compared by
  // pixels.
  EXPECT_TRUE(samePicture(away[8].image, draw(Pose{.eyes = Eyes::happy})));
}

TEST(LaptopClips, TypingLoopsTheThreeTypingImages) {
  const Clip& typing = library().typing;
  const std::vector<ImageRef>& official = library().officialImages;
  ASSERT_EQ(typing.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(typing[i].image, official[10 + i]);
    EXPECT_DOUBLE_EQ(typing[i].secs, tick);
  }
  const Clip& chunk = library().typingChunk;
  ASSERT_EQ(chunk.size(), 36u);
  // The sets match when the chunk adds no drawing of its own to the three typing images.
  EXPECT_EQ(imagesOf(chunk), imagesOf(typing));
  // 33 is a multiple of 3, so the last round of the loop starts here with the first typing image.
  EXPECT_EQ(chunk[33].image, official[10]);
}

TEST(AlertClips, HopThreeTimesThenWaitWithOneBlink) {
  for (const bool question : {false, true}) {
    const Clip& clip = question ? library().questionAlert : library().alert;
    // Both alerts share poses and timing and differ in the mark above the pet, so one set of
    // checks serves for both.
    const auto mark = [question](int phase) {
      return question ? Extra::question(phase) : Extra::alert(phase);
    };
    ASSERT_EQ(clip.size(), 12u);
    // A hop takes three frames, so hop 2 starts at frame 6 and is in the air at frame 7. Frames 0
    // to 8 are the hops and the remaining three the wait.
    for (std::size_t hop = 0; hop < 3; ++hop) {
      EXPECT_TRUE(
          samePicture(clip[3 * hop].image, draw(Pose{.eyes = Eyes::wide, .extra = mark(0)})));
      EXPECT_TRUE(samePicture(clip[3 * hop + 1].image,
                              draw(Pose{.lift = 2, .eyes = Eyes::wide, .extra = mark(1)})));
      EXPECT_DOUBLE_EQ(clip[3 * hop + 1].secs, 0.12);
    }
    EXPECT_TRUE(samePicture(clip[10].image, draw(Pose{.eyes = Eyes::closed, .extra = mark(0)})));
    EXPECT_TRUE(samePicture(clip[11].image, draw(Pose{.extra = mark(0)})));
    EXPECT_DOUBLE_EQ(clip[11].secs, 1.2);
  }
  // Shows that the two marks differ in pixels, without which the loop could not tell one alert
  // from the other.
  EXPECT_FALSE(samePicture(library().alert[0].image, library().questionAlert[0].image));
  // The stored alerts are drawn once; each call of the generator draws anew.
  EXPECT_TRUE(imagesOf(alertFrames(false)) != imagesOf(library().alert));
}

TEST(ReadingClips, OpenTheBookInAndCloseItOut) {
  // Book state -1 is the closed book. It appears right before the open one on the way in and first
  // on the way out.
  const Pose closedBook{.lookY = 0.6, .prop = Prop::book(-1), .glasses = true};
  EXPECT_TRUE(samePicture(library().readIn[1].image, draw(closedBook)));
  EXPECT_TRUE(samePicture(library().readIn[2].image, draw(readingPose)));
  EXPECT_TRUE(samePicture(library().readOut[0].image, draw(closedBook)));
  EXPECT_TRUE(samePicture(library().readOut[1].image, draw(Pose{.glasses = true})));
}

struct ReadingDraw {
  double pause;
  std::uint32_t blinkDraw;  // 0 of 0..3 blinks
  std::size_t frames;
  double seconds;
};

TEST(ReadingChunk, PausesTurnsAPageAndBlinksOnOneDrawInFour) {
  // Without a blink the five frames are the pause, three page frames of 0.27 s together and a
  // final 0.2 s, so 0.8 becomes 1.27. Draw 0 adds a closed-eye frame of 0.1 s and an open one of
  // 0.5 s, which gives 7 frames and 1.87 s. The pauses 0.8 and 1.8 are the two ends of the range.
  for (const ReadingDraw& d : {ReadingDraw{0.8, 1, 5, 1.27}, ReadingDraw{1.8, 3, 5, 2.27},
                               ReadingDraw{0.8, 0, 7, 1.87}, ReadingDraw{1.8, 0, 7, 2.87}}) {
    ScriptedRandom random;
    random.willDrawReal(d.pause).willDraw(d.blinkDraw);
    const Clip chunk = readingChunk(random);
    EXPECT_DOUBLE_EQ(random.lastLow, 0.8);
    EXPECT_DOUBLE_EQ(random.lastHigh, 1.8);
    EXPECT_EQ(random.lastUpperBound, 4u);
    EXPECT_TRUE(random.exhausted());
    ASSERT_EQ(chunk.size(), d.frames) << "blink draw " << d.blinkDraw;
    EXPECT_NEAR(totalSeconds(chunk), d.seconds, 1e-9);
    EXPECT_DOUBLE_EQ(chunk.front().secs, d.pause);
    // As many separate images as frames means that even the repeated resting pose is drawn again
    // each time.
    EXPECT_EQ(imagesOf(chunk).size(), chunk.size()) << "every frame draws its own image";
  }
}

TEST(ReadingChunk, ShowsTheBlinkThenThePageTurn) {
  ScriptedRandom random;
  random.willDrawReal(1.0).willDraw(0);
  const Clip chunk = readingChunk(random);
  ASSERT_EQ(chunk.size(), 7u);
  Pose blinking = readingPose;
  blinking.eyes = Eyes::closed;
  EXPECT_TRUE(samePicture(chunk[0].image, draw(readingPose)));
  EXPECT_TRUE(samePicture(chunk[1].image, draw(blinking)));
  EXPECT_DOUBLE_EQ(chunk[1].secs, 0.1);
  EXPECT_TRUE(samePicture(chunk[2].image, draw(readingPose)));
  EXPECT_DOUBLE_EQ(chunk[2].secs, 0.5);
  for (int page = 1; page <= 3; ++page) {
    // Pages 1 to 3 land on frames 3 to 5, behind the pause and the two blink frames.
    Pose turning = readingPose;
    turning.prop = Prop::book(page);
    EXPECT_TRUE(samePicture(chunk[std::size_t(2 + page)].image, draw(turning))) << page;
  }
  EXPECT_TRUE(samePicture(chunk[6].image, draw(readingPose)));
  EXPECT_DOUBLE_EQ(chunk[6].secs, 0.2);
}

TEST(ButtonClips, PressTheButtonWhileItBlinksLitAndUnlit) {
  const Clip& chunk = library().buttonChunk;
  ASSERT_EQ(chunk.size(), 7u);
  // The first frame has the arm at the button but not pressing, with the button still up.
  EXPECT_TRUE(
      samePicture(chunk[0].image, draw(withButton({.arms = Arms::press(false), .lookX = 0.9}))));
  for (std::size_t i = 1; i < 7; ++i) {
    // Odd frames are lit and even ones unlit, so the six pressed frames light up at 1, 3 and 5 and
    // go dark at 2, 4 and 6.
    const bool lit = i % 2 == 1;
    const Pose pressing{.arms = Arms::press(true), .lookX = 0.9, .prop = Prop::button(true, lit)};
    EXPECT_TRUE(samePicture(chunk[i].image, draw(pressing))) << "frame " << i;
  }
  EXPECT_FALSE(samePicture(chunk[1].image, chunk[6].image)) << "first press lit, last unlit";
}

TEST(ButtonClips, ResultsKeepTheButtonBesideThePet) {
  const Clip& hop = library().passedHop;
  const Clip& shrug = library().failedShrug;
  EXPECT_TRUE(samePicture(hop[2].image,
                          draw(withButton({.lift = 4, .arms = Arms::up(), .eyes = Eyes::happy}))));
  EXPECT_TRUE(samePicture(hop[6].image, draw(withButton({.eyes = Eyes::happy}))));
  EXPECT_TRUE(samePicture(
      shrug[2].image,
      draw(withButton({.arms = Arms::shrug(), .eyes = Eyes::closed, .extra = Extra::sweat()}))));
  // All three clips open on the same plain pose with the button up, so whichever result follows
  // the pressing starts from one picture, and so does putting the button away.
  for (const Clip* clip : {&hop, &shrug, &library().buttonOut})
    EXPECT_TRUE(samePicture(clip->front().image, draw(withButton({}))));
  // The puff of smoke hides the change: the button is already gone in this last frame, just as it
  // is not yet there in the first frame of buttonIn.
  EXPECT_TRUE(samePicture(library().buttonOut[1].image, draw(Pose{.extra = Extra::poof()})));
  EXPECT_TRUE(samePicture(library().buttonIn[0].image, draw(Pose{.extra = Extra::poof()})));
}

// The order matters, since the expected pairs of enter and exit clips are matched to it by index.
const Activity activities[] = {Activity::typing, Activity::reading, Activity::surfing,
                               Activity::command};

TEST(ActivityClips, EnterAndExitWithTheStoredClips) {
  const ClipLibrary& lib = library();
  const std::vector<std::pair<const Clip*, const Clip*>> expected{
      {&lib.laptopOut, &lib.laptopAway},
      {&lib.readIn, &lib.readOut},
      {&lib.surfIn, &lib.surfOut},
      {&lib.buttonIn, &lib.buttonOut},
  };
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_TRUE(sameFrames(enterClip(lib, activities[i]), *expected[i].first)) << i;
    EXPECT_TRUE(sameFrames(exitClip(lib, activities[i]), *expected[i].second)) << i;
  }
}

TEST(ActivityClips, LoopReadingAfreshAndEverythingElseFromTheStore) {
  const ClipLibrary& lib = library();
  ScriptedRandom random;
  // Two chunks are scripted, each with a pause and a blink draw. The 0 brings the blink and 7
  // frames, the 2 leaves it out and gives 5.
  random.willDrawReal(0.9).willDraw(0).willDrawReal(1.7).willDraw(2);
  const Clip first = loopClip(lib, Activity::reading, random);
  const Clip second = loopClip(lib, Activity::reading, random);
  EXPECT_TRUE(random.exhausted());
  EXPECT_EQ(first.size(), 7u);
  EXPECT_EQ(second.size(), 5u);
  std::set<ImageRef> shared = imagesOf(first);
  // Merging moves over only those images the first set lacks, so 7 + 5 = 12 means that none occurs
  // in both.
  shared.merge(imagesOf(second));
  EXPECT_EQ(shared.size(), 12u) << "the two chunks share no image";

  const std::vector<std::pair<Activity, const Clip*>> stored{
      {Activity::typing, &lib.typingChunk},
      {Activity::surfing, &lib.surfChunk},
      {Activity::command, &lib.buttonChunk},
  };
  // The script is used up by now and nothing is added to it for the stored loops, which are handed
  // out as they are.
  for (const auto& [activity, clip] : stored) {
    EXPECT_TRUE(sameFrames(loopClip(lib, activity, random), *clip));
  }
}

}  // namespace
}  // namespace pimsel
