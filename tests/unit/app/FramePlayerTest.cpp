/*
 * Drives the delegate's frame player on virtual time and checks which pictures reach the surface
 * and when. A clip shows its frames in turn, then the resting picture, then runs its continuation;
 * a poke or a new clip can cut this chain. Further tests cover the outfit put on at display time,
 * the timing under late wakeups, and segments, which chain clips under a forced outfit and then
 * hand over to the scheduler. Where the scheduler is expected to run, its random draws are queued
 * beforehand.
 */
#include <gtest/gtest.h>

#include "render/Outfit.h"
#include "tests/support/AppFixture.h"

namespace pimsel {
namespace {

using testing::AppFixture;

// Each call makes a new object. The pictures are all equally blank, so the tests tell frames apart
// by reference and not by content.
ImageRef blankImage() {
  return Image::make({});
}

class FramePlayerTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    delegate->button = &surface;
    // Two in the afternoon keeps the nightcap off, so undressed frames arrive as the very objects
    // passed to play.
    time.setLocalTime({2025, 6, 15, 14, 0, 0});
  }
  Look nightcap() const { return Look{Hat::nightcap, false, 0}; }
};

//  play:  A(0.25) B(0.5) C(0.125) | rest + continuation
//  t:     0       0.25   0.75       0.875
TEST_F(FramePlayerTest, ShowsEachFrameForItsOwnDurationThenRestsAndContinues) {
  const ImageRef a = blankImage(), b = blankImage(), c = blankImage();
  int continued = 0;
  delegate->play({{a, 0.25}, {b, 0.5}, {c, 0.125}}, true, [&] { ++continued; });

  ASSERT_EQ(surface.shown.size(), 1u);
  EXPECT_EQ(surface.current(), a);
  EXPECT_TRUE(delegate->interruptible);
  time.advance(0.25);
  EXPECT_EQ(surface.current(), b);
  time.advance(0.5);
  EXPECT_EQ(surface.current(), c);
  EXPECT_EQ(delegate->lastShown, c);
  // Half of the last frame's 0.125 s. These durations are exact in binary, so the steps land
  // precisely on the frame boundaries.
  time.advance(0.0625);
  EXPECT_EQ(continued, 0);
  time.advance(0.0625);
  EXPECT_EQ(continued, 1);
  EXPECT_EQ(surface.current(), clips().restImage);
  EXPECT_EQ(delegate->lastShown, clips().restImage);
  EXPECT_FALSE(delegate->frameTimer);
  // Three frames and the resting picture.
  EXPECT_EQ(surface.shown.size(), 4u);
}

// With no frame to wait for, the end of the clip is handled inside play itself, so a continuation
// may run before the caller's next statement.
TEST_F(FramePlayerTest, AnEmptyClipRestsAndContinuesBeforePlayReturns) {
  bool continued = false;
  delegate->play({}, false, [&] { continued = true; });
  EXPECT_TRUE(continued);
  EXPECT_FALSE(delegate->interruptible);
  EXPECT_EQ(surface.shown, std::vector<ImageRef>{clips().restImage});
}

TEST_F(FramePlayerTest, StartingAClipCutsTheOneOnScreenWithoutItsContinuation) {
  const ImageRef a = blankImage(), b = blankImage();
  int firstContinued = 0;
  delegate->play({{a, 1.0}}, true, [&] { ++firstContinued; });
  time.advance(0.5);
  delegate->play({{b, 1.0}}, false, {});
  // Runs past the moment at 1.0 s when the first clip would have ended; its timer must not fire
  // any more.
  time.advance(5);
  EXPECT_EQ(firstContinued, 0);
  EXPECT_EQ(surface.shown, (std::vector<ImageRef>{a, b, clips().restImage}));
}

TEST_F(FramePlayerTest, APokeOnTheLastFrameSkipsTheRestPictureAndTheContinuation) {
  const ImageRef a = blankImage(), b = blankImage();
  bool continued = false;
  delegate->play({{a, 0.25}, {b, 0.25}}, true, [&] { continued = true; });
  // Halfway through the second frame, which would end at 0.5 s.
  time.advance(0.375);
  delegate->needsAttention = true;  // what the scheduler will show next
  delegate->attentionSince = time.now();
  delegate->poke();
  EXPECT_EQ(surface.shown, (std::vector<ImageRef>{a, b, clips().alert.front().image}));
  // Passes the old end of the clip, to show that the cut one does not continue later.
  time.advance(0.25);
  EXPECT_FALSE(continued);
}

TEST_F(FramePlayerTest, APokeDuringAClipThatMayNotBeCutChangesNothing) {
  const ImageRef a = blankImage();
  bool continued = false;
  delegate->play({{a, 0.2}}, false, [&] { continued = true; });
  delegate->poke();
  time.advance(0.2);
  EXPECT_TRUE(continued);
}

// Every wakeup 7 ms late, 1200 frames of 1/12 s and 0.13 s (a clip of 128 s), and a second
// clip started by the first one's continuation: each ends within one frame of its nominal
// end, and no frame is skipped to get there.
TEST_F(FramePlayerTest, LateWakeupsDoNotAddUpOverALongClipOrAcrossChainedClips) {
  // Were each frame timed from its own late wakeup, the delays would add up to 1200 * 0.007 = 8.4
  // s per clip, about a hundred times the tolerance of 1/12 s.
  time.setWakeupLateness(0.007);
  Clip clip;
  double nominal = 0;
  for (int i = 0; i < 1200; ++i) {
    clip.push_back({blankImage(), i % 2 ? 0.13 : 1.0 / 12});
    nominal += clip.back().secs;
  }
  const double start = time.monotonicNow();
  double firstEnded = 0, secondEnded = 0;
  delegate->play(clip, true, [&] {
    firstEnded = time.monotonicNow();
    delegate->play(clip, true, [&] { secondEnded = time.monotonicNow(); });
  });
  // Two clips need about 256 s; three times the nominal length leaves room for both to end.
  time.advance(3 * nominal);
  const double frame = 1.0 / 12;
  EXPECT_NEAR(firstEnded - start, nominal, frame);
  EXPECT_NEAR(secondEnded - start, 2 * nominal, frame);
  EXPECT_EQ(surface.shown.size(), 2 * clip.size() + 2);  // every frame and two rests
}

// A wakeup 5 s late (a stopped process) does not make the clip race through the frames it
// missed: it goes on from then at its own pace.
TEST_F(FramePlayerTest, AfterAStallTheClipGoesOnAtItsOwnPace) {
  const ImageRef a = blankImage(), b = blankImage(), c = blankImage();
  delegate->play({{a, 0.5}, {b, 0.5}, {c, 0.5}}, true, {});
  time.setWakeupLateness(5);
  // The first frame was due to end at 0.5 s but the wakeup comes at 5.5 s. By the original
  // schedule the whole clip would be over at 1.5 s, yet the second frame is shown now.
  time.advance(5.5);
  EXPECT_EQ(surface.current(), b);
  time.setWakeupLateness(0);
  // The second frame still gets its full 0.5 s, counted from 5.5 s: it is there at 5.75 s and
  // gives way at 6.0 s.
  time.advance(0.25);
  EXPECT_EQ(surface.current(), b);
  time.advance(0.25);
  EXPECT_EQ(surface.current(), c);
}

struct HourCase {
  int hour;
  int minute;
  bool night;
};

// Covers both sides of each boundary and midnight, where the range wraps around.
TEST_F(FramePlayerTest, NightRunsFrom2300To0459) {
  for (const HourCase c : {HourCase{22, 59, false}, HourCase{23, 0, true}, HourCase{0, 0, true},
                           HourCase{4, 59, true}, HourCase{5, 0, false}, HourCase{14, 0, false}}) {
    time.setLocalTime({2025, 6, 15, c.hour, c.minute, 0});
    EXPECT_EQ(delegate->isNight(), c.night) << c.hour << ":" << c.minute;
    EXPECT_EQ(delegate->look().hat, c.night ? std::optional<Hat>(Hat::nightcap) : std::nullopt);
  }
}

TEST_F(FramePlayerTest, TheNightcapShowsFromTheFirstFrameAfter2300) {
  const ImageRef a = clips().restImage;
  const ImageRef b = clips().wave.front().image;
  time.setLocalTime({2025, 6, 15, 22, 59, 59});
  delegate->play({{a, 1.0}, {b, 1.0}}, true, {});
  EXPECT_EQ(surface.current(), a);  // plain by day: the very same image
  // The clock reaches 23:00:00 as the second frame appears. The outfit is thus chosen when a frame
  // is shown, not when the clip starts.
  time.advance(1.0);
  // Compares references, so it counts on dress returning the same object when asked again for the
  // same picture and outfit.
  EXPECT_EQ(surface.current(), dress(b, nightcap()));
  EXPECT_NE(surface.current(), b);
}

TEST_F(FramePlayerTest, TheOutfitFollowsBirthdayMusicAndBatteryUnlessForced) {
  time.setLocalTime({2025, 6, 15, 23, 30, 0});
  delegate->birthday = MonthDay{6, 15};
  delegate->musicPlaying = true;
  delegate->redness = 2;
  EXPECT_EQ(delegate->look(), (Look{Hat::party, true, 2}));  // the party hat wins at night

  delegate->birthday = MonthDay{6, 16};
  EXPECT_EQ(delegate->look(), (Look{Hat::nightcap, true, 2}));

  // A forced look replaces the computed one as a whole, even when it is empty: no hat, headphones
  // or tint remain from the birthday, music and battery state.
  delegate->forcedLook = Look{};
  EXPECT_EQ(delegate->look(), Look{});
  EXPECT_EQ(delegate->dressed(clips().restImage), clips().restImage);
}

TEST_F(FramePlayerTest, SegmentsPlayInTheirOwnOutfitsUninterruptedAndEndWithoutForcedLook) {
  const ImageRef a = clips().restImage;
  const Look headphones{std::nullopt, true, 0};
  const Look red{std::nullopt, false, 3};
  // The empty middle segment has no frames but still shows its resting picture, in its own outfit.
  const std::vector<Segment> segments{{{{a, 1.0}}, headphones}, {{}, red}, {{{a, 1.0}}, red}};
  delegate->playSegments(segments);
  EXPECT_FALSE(delegate->interruptible);
  EXPECT_EQ(delegate->forcedLook, headphones);
  EXPECT_EQ(surface.current(), dress(a, headphones));
  delegate->poke();  // no effect: segments may not be cut
  time.advance(1.0);
  // The first segment's resting picture, the empty segment's, then the third's first frame.
  ASSERT_EQ(surface.shown.size(), 4u);
  EXPECT_EQ(surface.shown[1], dress(clips().restImage, headphones));
  EXPECT_EQ(surface.shown[2], dress(clips().restImage, red));
  EXPECT_EQ(delegate->forcedLook, red);
  // Must be queued before time moves on, because the scheduler draws as soon as the last segment
  // ends. That both draws are used up proves that it ran.
  random.willDrawReal(5).willDraw(0);  // the scheduler takes over: a resting pause
  time.advance(1.0);
  EXPECT_FALSE(delegate->forcedLook);
  EXPECT_TRUE(random.exhausted());
}

TEST_F(FramePlayerTest, NoSegmentsClearsTheForcedLookAtOnce) {
  delegate->forcedLook = Look{Hat::party, false, 0};
  random.willDrawReal(5).willDraw(0);
  delegate->playSegments({});
  EXPECT_FALSE(delegate->forcedLook);
  EXPECT_TRUE(random.exhausted()) << "the scheduler ran at once";
}

}  // namespace
}  // namespace pimsel
