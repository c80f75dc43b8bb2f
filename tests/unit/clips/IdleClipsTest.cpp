/*
 * Checks the idle clips of one shared library, first through a table of frame counts and
 * durations, then clip by clip. Two kinds of comparison matter here: comparing ImageRef values
 * asks whether two frames hold the very same image, while samePicture asks only whether they look
 * alike.
 */
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

#include "SamePicture.h"
#include "clips/ClipLibrary.h"
#include "clips/Poses.h"
#include "render/FigureRenderer.h"

namespace pimsel {
namespace {

using testing::samePicture;

// Built at the first call and then shared, so image identities can be compared across calls.
const ClipLibrary& library() {
  static const ClipLibrary built = buildClipLibrary();
  return built;
}

struct IdleClipCase {
  std::string name;
  // A pointer to member names the clip without needing a library yet, so the table can be set up
  // before anything is drawn.
  Clip ClipLibrary::*clip;
  std::size_t frames;
  double seconds;
};

const IdleClipCase idleClips[] = {
    {"blink", &ClipLibrary::blink, 1, 0.1},
    {"doubleBlink", &ClipLibrary::doubleBlink, 3, 0.28},
    {"lookAround", &ClipLibrary::lookAround, 6, 2.03},
    {"wave", &ClipLibrary::wave, 7, 1.36},
    {"cheer", &ClipLibrary::cheer, 8, 0.68},
    {"stretch", &ClipLibrary::stretch, 5, 1.8},
    {"think", &ClipLibrary::think, 15, 2.18},
    {"yawn", &ClipLibrary::yawn, 5, 2.15},
    {"snooze", &ClipLibrary::snooze, 4, 3.2},
    {"wake", &ClipLibrary::wake, 7, 1.1},
    {"curlUp", &ClipLibrary::curlUp, 3, 0.7},
    {"curledSnooze", &ClipLibrary::curledSnooze, 3, 3.2},
};

TEST(IdleClips, HaveTheirFrameCountsAndDurations) {
  for (const IdleClipCase& c : idleClips) {
    const Clip& clip = library().*c.clip;
    EXPECT_EQ(clip.size(), c.frames) << c.name;
    EXPECT_NEAR(totalSeconds(clip), c.seconds, 1e-9) << c.name;
    for (const Frame& frame : clip) {
      EXPECT_GT(frame.secs, 0) << c.name;
      EXPECT_NE(frame.image, nullptr) << c.name;
    }
  }
}

// Every frame is drawn by its own call, so no two frames of a clip share an image, not even
// the look-alike frames of a repeated wave.
TEST(IdleClips, DrawEveryFrameItsOwnImage) {
  for (const IdleClipCase& c : idleClips) {
    std::set<ImageRef> images;
    for (const Frame& frame : library().*c.clip)
      images.insert(frame.image);
    // The set collapses repeated images, so the sizes agree only when no image occurs twice.
    EXPECT_EQ(images.size(), (library().*c.clip).size()) << c.name;
    EXPECT_EQ(images.count(library().restImage), 0u) << c.name;
  }
  EXPECT_TRUE(samePicture(library().wave[0].image, library().wave[2].image));
}

// Frames 4 to 6 of wake must hold the three images of doubleBlink, not redrawn copies, and the
// seconds must match exactly.
TEST(IdleClips, WakeEndsInTheDoubleBlinkItself) {
  const Clip& wake = library().wake;
  const Clip& doubleBlink = library().doubleBlink;
  ASSERT_EQ(wake.size(), 7u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(wake[4 + i].image, doubleBlink[i].image) << "frame " << 4 + i;
    EXPECT_EQ(wake[4 + i].secs, doubleBlink[i].secs) << "frame " << 4 + i;
  }
}

TEST(IdleClips, ThinkPulsesTheSpinnerThenHasTheIdea) {
  // The phase climbs from 0 to 3 and back in a cycle of six, 0 1 2 3 2 1. Two cycles and two more
  // frames make 14; the fifteenth then shows phase 3 with happy eyes.
  const std::array<int, 14> phases{0, 1, 2, 3, 2, 1, 0, 1, 2, 3, 2, 1, 0, 1};
  const Clip& think = library().think;
  ASSERT_EQ(think.size(), 15u);
  for (std::size_t i = 0; i < phases.size(); ++i) {
    const Pose gazing{.lookX = 0.8, .lookY = -0.6, .extra = Extra::spark(phases[i])};
    EXPECT_TRUE(samePicture(think[i].image, draw(gazing))) << "frame " << i;
  }
  EXPECT_TRUE(
      samePicture(think[14].image, draw(Pose{.eyes = Eyes::happy, .extra = Extra::spark(3)})));
}

TEST(IdleClips, SnoozeHoldsTheDoubleZTwice) {
  const Clip& snooze = library().snooze;
  ASSERT_EQ(snooze.size(), 4u);
  EXPECT_TRUE(samePicture(snooze[2].image, draw(Pose{.eyes = Eyes::closed, .extra = Extra::z(2)})));
  EXPECT_TRUE(samePicture(snooze[3].image, snooze[2].image));
  // The two look-alike frames last 1.0 and 0.6 s, half of the clip's 3.2 s.
  EXPECT_DOUBLE_EQ(snooze[2].secs, 1.0);
  EXPECT_DOUBLE_EQ(snooze[3].secs, 0.6);
}

// Curling up ends in the ball that curled sleep starts from, so the two play without a jump.
TEST(IdleClips, CurlingUpEndsWhereCurledSleepBegins) {
  EXPECT_TRUE(samePicture(library().curlUp.back().image, draw(curledUp)));
  EXPECT_TRUE(samePicture(library().curledSnooze.front().image, draw(curledUp)));
  EXPECT_FALSE(samePicture(library().curledSnooze.back().image, draw(curledUp)));
}

TEST(ClipLibrary, DrawsTheRestingFigureAndTheTwentyOfficialImages) {
  EXPECT_TRUE(samePicture(library().restImage, draw(rest)));
  ASSERT_EQ(library().officialImages.size(), 20u);
  // Twenty entries in the set mean that no two official images are the same object.
  EXPECT_EQ(
      std::set<ImageRef>(library().officialImages.begin(), library().officialImages.end()).size(),
      20u);
}

}  // namespace
}  // namespace pimsel
