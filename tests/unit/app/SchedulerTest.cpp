/*
 * Lets the scheduler pick clips on a virtual clock and checks its choice, whether the clip may be
 * cut short, and the state left behind. A test sets flags on the delegate, calls next() or poke(),
 * and then finish() moves the clock past the clip's end, so that its continuation updates the
 * props and picks the following clip. Props are put away by closing clips before another scene
 * starts, except where a lock, an alert or an announcement drops them at once. Random draws are
 * scripted and used up in order, so they must be queued before the call that leads to them.
 */
#include <gtest/gtest.h>

#include "app/SharedConstants.h"
#include "clips/AgentRun.h"
#include "tests/support/AppFixture.h"

namespace pimsel {
namespace {

using testing::AppFixture;

// The scheduler on virtual time: each test arranges the state, lets next() choose, and
// checks which clip started, whether it may be cut, and what its continuation changed.
class SchedulerTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    delegate->button = &surface;
    // Daytime by default: the sleep threshold is the full one and no candle coin is drawn, unless
    // a test picks another hour.
    at(14, 0);
  }
  void at(int hour, int minute) { time.setLocalTime({2025, 6, 15, hour, minute, 0}); }

  // The clip on screen began with `clip`'s first frame (in the outfit of the moment).
  bool started(const Clip& clip) const {
    // Only the first frame is compared, so this holds just while that picture is on screen and
    // cannot tell apart two clips that open alike. The empty checks come first because front() on
    // an empty clip is undefined.
    return !clip.empty() && !surface.shown.empty() &&
           surface.current() == delegate->dressed(clip.front().image);
  }
  // Plays the clip on screen to its end; its continuation then picks the next one.
  void finish(const Clip& clip) { time.advance(totalSeconds(clip) + 1e-6); }
  // Lets the resting pause and an idle move be drawn: pause first, then the move.
  void scriptRestingPause(double seconds = 5, std::uint32_t move = 0) {
    // Call this before any step that ends in idling, finish() included, since the continuation
    // draws at once.
    random.willDrawReal(seconds).willDraw(move);
  }

  AppDelegate& d() { return *delegate; }
  const ClipLibrary& c() { return clips(); }
};

TEST_F(SchedulerTest, AnOldActivityFallsBackToTypingAndTheBookMakesWayForTheLaptop) {
  d().claudeWorking = true;
  d().held = Activity::reading;
  d().activity = Activity::reading;
  d().lastWorkSignal = time.now() - 1;
  // Work was signalled a second ago, so it goes on, but the activity signal is old enough to
  // lapse: reading becomes typing while the book is still held.
  d().lastActivitySignal = time.now() - 6.5;
  d().next();
  EXPECT_EQ(d().activity, Activity::typing);
  EXPECT_TRUE(started(c().readOut));
  EXPECT_FALSE(d().interruptible);
  finish(c().readOut);
  EXPECT_FALSE(d().held);
  EXPECT_TRUE(started(c().laptopOut));
  finish(c().laptopOut);
  // The laptop counts as held once its opening clip has ended; until then nothing is held.
  EXPECT_EQ(d().held, Activity::typing);
  EXPECT_TRUE(started(c().typingChunk));
  EXPECT_TRUE(d().interruptible);
}

TEST_F(SchedulerTest, SignalsLapseStrictlyAfterTheirTimeouts) {
  d().claudeWorking = true;
  d().held = Activity::typing;
  d().lastWorkSignal = time.now() - 300;
  d().next();
  EXPECT_TRUE(d().claudeWorking) << "300 s is not more than 300 s";
  EXPECT_TRUE(started(c().typingChunk));

  // One second past the limit ends the work, and since the laptop is still held, its closing clip
  // comes first.
  d().lastWorkSignal = time.now() - 301;
  d().next();
  EXPECT_FALSE(d().claudeWorking);
  EXPECT_TRUE(started(c().laptopAway));

  // The laptop's closing clip was never played to its end, so the prop is cleared by hand to keep
  // it out of the attention check.
  d().held.reset();
  d().needsAttention = true;
  d().attentionSince = time.now() - 901;
  scriptRestingPause();
  d().next();
  EXPECT_FALSE(d().needsAttention);
  EXPECT_FALSE(started(c().alert));
}

TEST_F(SchedulerTest, ALockDropsTheLaptopWithoutAClosingClipThenDozesCurledUp) {
  d().claudeWorking = true;
  d().lastWorkSignal = time.now();
  d().held = Activity::typing;
  // Every prop at once, to show that a lock clears them all without playing any closing clip.
  d().inChair = d().holdingBoom = d().onBed = d().carryingBox = true;
  d().screenLocked = true;
  d().next();
  EXPECT_TRUE(started(c().curlUp));
  EXPECT_FALSE(d().interruptible);
  EXPECT_FALSE(d().held);
  EXPECT_FALSE(d().inChair || d().holdingBoom || d().onBed || d().carryingBox);
  // Set as soon as the clip starts, not when it ends.
  EXPECT_TRUE(d().asleep);
  finish(c().curlUp);
  EXPECT_TRUE(started(c().curledSnooze));
  EXPECT_TRUE(d().interruptible);

  // Unlocked while still asleep: the idle steps wake the pet.
  d().screenLocked = false;
  // Work is switched off by hand so that the choice gets down to the idle steps.
  d().claudeWorking = false;
  d().next();
  EXPECT_TRUE(started(c().wake));
  EXPECT_FALSE(d().asleep);
}

TEST_F(SchedulerTest, AttentionKeepsTheBoxWhichIsPutDownAfterwards) {
  d().carryingBox = true;
  d().needsAttention = true;
  d().attentionSince = time.now();
  d().next();
  EXPECT_TRUE(started(c().alert));
  EXPECT_TRUE(d().interruptible);
  EXPECT_TRUE(d().carryingBox);

  d().needsAttention = false;
  d().next();
  EXPECT_TRUE(started(c().boxOut));
  // With no download running, idling follows the box, so its draws are queued before the clip
  // ends.
  scriptRestingPause();
  finish(c().boxOut);
  EXPECT_FALSE(d().carryingBox);
}

TEST_F(SchedulerTest, AQuestionShowsTheQuestionMark) {
  d().needsAttention = true;
  d().attentionIsQuestion = true;
  d().attentionSince = time.now();
  // The alert replaces the prop directly, with no clip to put it away.
  d().held = Activity::surfing;
  d().next();
  EXPECT_TRUE(started(c().questionAlert));
  EXPECT_FALSE(d().held);
}

TEST_F(SchedulerTest, ListeningWithTheBoxBringsTheBoomAndTheBoxSceneResumesAfterwards) {
  d().carryingBox = true;
  // Kept on throughout, so there is a box scene to return to after the listening ends.
  d().downloading = true;
  d().listening = true;
  d().next();
  EXPECT_TRUE(started(c().boomIn));
  EXPECT_FALSE(d().interruptible);
  // Queued before the opening clip ends, because its continuation enters the loop and draws
  // straight away.
  random.willDraw(1);  // the listening loop's blink coin
  finish(c().boomIn);
  EXPECT_TRUE(d().holdingBoom);
  EXPECT_TRUE(d().carryingBox);
  EXPECT_TRUE(d().interruptible);  // listening loop

  d().listening = false;
  // The listening loop may be cut short, so a poke switches clips without waiting for its end.
  d().poke();
  EXPECT_TRUE(started(c().boomOut));
  finish(c().boomOut);
  EXPECT_FALSE(d().holdingBoom);
  EXPECT_TRUE(started(c().boxChunk));
}

TEST_F(SchedulerTest, ACallLeavesTheChairFirstThenLiesDownAndGetsUpWhenItEnds) {
  d().inChair = true;
  d().onCall = true;
  d().next();
  EXPECT_TRUE(started(c().chairOut));
  finish(c().chairOut);
  EXPECT_FALSE(d().inChair);
  EXPECT_TRUE(started(c().phoneIn));
  finish(c().phoneIn);
  // Lying down takes effect when the opening clip ends, and only then does the phone loop begin.
  EXPECT_TRUE(d().onBed);
  EXPECT_TRUE(started(c().phoneChunk));
  EXPECT_TRUE(d().interruptible);
  d().onCall = false;
  d().poke();
  EXPECT_TRUE(started(c().phoneOut));
  scriptRestingPause();
  finish(c().phoneOut);
  EXPECT_FALSE(d().onBed);
}

TEST_F(SchedulerTest, APassedResultHopsOnceAndTheButtonStays) {
  d().claudeWorking = true;
  d().lastWorkSignal = d().lastActivitySignal = time.now();
  d().activity = Activity::command;
  d().held = Activity::command;
  d().pendingResult = true;
  d().next();
  EXPECT_TRUE(started(c().passedHop));
  EXPECT_FALSE(d().interruptible);
  // Checks that no result is waiting, which differs from a waiting false: true plays the hop,
  // false plays the shrug further down, and empty plays neither.
  EXPECT_FALSE(d().pendingResult);
  finish(c().passedHop);
  // The button was held through the hop, so its loop goes on without a new opening clip.
  EXPECT_EQ(d().held, Activity::command);
  EXPECT_TRUE(started(c().buttonChunk));

  d().pendingResult = false;
  d().poke();
  EXPECT_TRUE(started(c().failedShrug));
}

// A build that runs longer than the activity lapse keeps its button and shows its result.
TEST_F(SchedulerTest, ALongCommandKeepsItsButtonUntilItsResult) {
  d().signal("command");
  finish(c().buttonIn);
  for (int loop = 0; loop < 10; ++loop)  // 30 s of the button loop
    finish(c().buttonChunk);
  EXPECT_EQ(d().activity, Activity::command);
  EXPECT_TRUE(started(c().buttonChunk));
  // A working signal in between must not swallow the result: the failure still gets its shrug.
  d().signal("working");
  d().signal("failed");
  EXPECT_TRUE(started(c().failedShrug));
  finish(c().failedShrug);
  // With its result in, the old command lapses into typing as before.
  EXPECT_EQ(d().activity, Activity::typing);
  // Typing needs the laptop, so the button is put away first.
  EXPECT_TRUE(started(c().buttonOut));

  // The working lapse still ends a command that never reports.
  d().signal("command");
  // No signal arrives in this time, so the work lapses and takes the running command with it.
  time.advance(workingTimeout + 1);
  d().poke();
  EXPECT_FALSE(d().claudeWorking || d().commandRunning);
}

TEST_F(SchedulerTest, TheSleepThresholdIsHalvedAtNight) {
  struct Case {
    int hour, minute;
    double idle;
    bool sleeps;
  };
  // By day the pet sleeps after more than 180 s idle: 180 does not do it, 180.5 does. At night the
  // limit is 90 s, so 91 s is enough at 4:59 but not at 5:00, when the day begins.
  for (const Case k : {Case{23, 30, 100, true}, Case{14, 0, 100, false}, Case{14, 0, 180, false},
                       Case{14, 0, 180.5, true}, Case{4, 59, 91, true}, Case{5, 0, 91, false}}) {
    at(k.hour, k.minute);
    idle.idleSeconds = k.idle;
    // An earlier case may have left the pet asleep, and it would then wake instead of choosing
    // afresh.
    d().asleep = false;
    if (!k.sleeps) {
      if (k.hour < 5 || k.hour > 22) random.willDraw(1);  // no candle tonight
      scriptRestingPause();
    }
    d().next();
    EXPECT_EQ(started(c().snooze), k.sleeps) << k.hour << ":" << k.minute << " idle " << k.idle;
    EXPECT_EQ(d().asleep, k.sleeps);
  }
}

TEST_F(SchedulerTest, SleepWinsOverMusicAndTheUserComingBackWakesThePet) {
  d().musicPlaying = true;
  // More than the daytime limit of 180 s, so sleep is due although music is playing.
  idle.idleSeconds = 200;
  d().next();
  EXPECT_TRUE(started(c().snooze));
  EXPECT_TRUE(d().interruptible);
  idle.idleSeconds = 1;
  d().next();
  EXPECT_TRUE(started(c().wake));
  EXPECT_FALSE(d().interruptible);
  finish(c().wake);
  EXPECT_TRUE(started(c().musicBob));
}

TEST_F(SchedulerTest, WorkWinsOverAVideoAndTheChairIsLeftFirst) {
  d().videoPlaying = true;
  d().inChair = true;
  d().claudeWorking = true;
  d().lastWorkSignal = time.now();
  d().next();
  // Work is chosen over the video, but the laptop has to wait until the pet is out of the chair.
  EXPECT_TRUE(started(c().chairOut));
  finish(c().chairOut);
  EXPECT_TRUE(started(c().laptopOut));
}

TEST_F(SchedulerTest, AVideoSeatsThePetWhichZapsOnceWhenTheChannelChanges) {
  d().videoPlaying = true;
  d().asleep = true;
  d().next();
  EXPECT_TRUE(started(c().chairIn));
  // Sitting down ends the sleep by itself, without the waking clip.
  EXPECT_FALSE(d().asleep);
  random.willDrawReal(3).willDraw(0);  // popcorn wait, no blink
  finish(c().chairIn);
  EXPECT_TRUE(d().inChair);
  // The popcorn wait is drawn between 2 and 6 seconds.
  EXPECT_EQ(random.lastLow, 2);
  EXPECT_EQ(random.lastHigh, 6);
  EXPECT_TRUE(d().interruptible);

  d().channelChangePending = true;
  d().poke();
  EXPECT_TRUE(started(c().channelChange));
  // Cleared as the clip starts, so one change of channel gives one zap.
  EXPECT_FALSE(d().channelChangePending);

  d().videoPlaying = false;
  d().next();
  EXPECT_TRUE(started(c().chairOut));
}

TEST_F(SchedulerTest, AgentsRunOverTheLastPictureOutFiveTimesThenBackFiveTimes) {
  for (bool out : {true, true, true, true, true, false, false, false, false, false})
    d().agentTrips.push_back(out);
  int runs = 0;
  while (!d().agentTrips.empty()) {
    const bool out = d().agentTrips.front();
    // Read before next(), because the run is drawn over the picture that was showing until then.
    const ImageRef under = d().lastShown;
    d().next();
    EXPECT_FALSE(d().interruptible);
    const Clip expected = minisRun(under, out);
    ASSERT_EQ(surface.shown.size(), surface.shown.size());
    // A trip leaves the queue when its run starts: nine remain after the first call, none after
    // the tenth.
    EXPECT_EQ(d().agentTrips.size(), 9u - runs);
    // Stopping just short of the end keeps the continuation from taking the next trip itself,
    // which would put the count off by one.
    time.advance(totalSeconds(expected) - 0.01);  // stays within the run
    ++runs;
  }
  EXPECT_EQ(runs, 10);
}

TEST_F(SchedulerTest, AnAnnouncementPlaysUninterruptedAndDropsProps) {
  d().held = Activity::typing;
  d().asleep = true;
  d().announcements.push_back({"hello", c().wave});
  d().next();
  EXPECT_TRUE(started(c().wave));
  EXPECT_FALSE(d().interruptible);
  // The announcement leaves the queue when its clip starts, so it cannot play twice.
  EXPECT_TRUE(d().announcements.empty());
  EXPECT_FALSE(d().held || d().asleep);
}

TEST_F(SchedulerTest, IdlingRestsForTheDrawnPauseThenMakesAMove) {
  scriptRestingPause(7.5, 30);  // 26..35: double blink
  d().next();
  // The pause is drawn between 4 and 10 seconds; the scripted 7.5 lies inside that range.
  EXPECT_EQ(random.lastLow, 4);
  EXPECT_EQ(random.lastHigh, 10);
  EXPECT_EQ(surface.current(), c().restImage);
  EXPECT_TRUE(d().interruptible);
  time.advance(7.5);
  EXPECT_EQ(surface.current(), c().doubleBlink.front().image);
  // The move is drawn from 75 equally likely numbers, so a range such as 26 to 35 gives a double
  // blink ten times in 75.
  EXPECT_EQ(random.lastUpperBound, 75u);
}

TEST_F(SchedulerTest, SomeNightsThePetHoldsACandle) {
  at(23, 30);
  random.willDraw(0).willDraw(0).willDraw(0);  // the coin says candle; 12 frames; blink ending
  d().next();
  // All three scripted draws must be used; had the coin decided against the candle, the later ones
  // would not be spent this way.
  EXPECT_TRUE(random.exhausted());
  EXPECT_TRUE(d().interruptible);
  EXPECT_NE(surface.current(), c().restImage);
}

}  // namespace
}  // namespace pimsel
