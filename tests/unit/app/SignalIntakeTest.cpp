#include <gtest/gtest.h>

#include "app/SharedConstants.h"
#include "tests/support/AppFixture.h"

namespace pimsel {
namespace {

using testing::AppFixture;

HookSignalOrigin from(const std::string& session, std::optional<double> at = std::nullopt,
                      const std::string& toolUseId = "",
                      std::optional<std::uint64_t> window = std::nullopt) {
  return HookSignalOrigin{session, at, toolUseId, window};
}

class SignalIntakeTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    delegate->button = &surface;
    time.setLocalTime({2025, 6, 15, 14, 0, 0});
  }
  // Something long that may not be cut, so a poke leaves the picture alone.
  void playUncuttable() { delegate->play(clips().wave * 10, false, {}); }
  bool started(const Clip& clip) const {
    return !surface.shown.empty() && surface.current() == clip.front().image;
  }
  AppDelegate& d() { return *delegate; }
};

TEST_F(SignalIntakeTest, WorkingPokesOnlyWhenItChangesSomething) {
  d().interruptible = true;
  d().signal("working");  // was not working: poke → the laptop comes out
  EXPECT_TRUE(d().claudeWorking);
  EXPECT_TRUE(started(clips().laptopOut));

  const std::size_t shown = surface.shown.size();
  d().interruptible = true;
  d().frameTimer.reset();
  d().signal("working");  // already working, no attention: no poke
  EXPECT_EQ(surface.shown.size(), shown);
}

TEST_F(SignalIntakeTest, AWorkingSignalEndsAnAlertOnlyMoreThanTwoSecondsLater) {
  playUncuttable();
  d().signal("attention");
  time.advance(1);
  d().signal("working");
  EXPECT_TRUE(d().needsAttention);
  time.advance(2);
  d().signal("working");
  EXPECT_FALSE(d().needsAttention);
}

TEST_F(SignalIntakeTest, SignalsChangeTheStateAsTheirTableSays) {
  playUncuttable();
  d().signal("question");
  EXPECT_TRUE(d().needsAttention && d().attentionIsQuestion);
  EXPECT_EQ(d().attentionSince, time.now());
  d().signal("read");  // an activity does not end the attention
  EXPECT_TRUE(d().needsAttention);
  EXPECT_EQ(d().activity, Activity::reading);
  EXPECT_TRUE(d().claudeWorking);
  EXPECT_EQ(d().lastActivitySignal, time.now());
  time.advance(1);
  d().signal("working");  // keeps the activity and its stamp
  EXPECT_EQ(d().activity, Activity::reading);
  EXPECT_EQ(d().lastActivitySignal, time.now() - 1);
  d().signal("done");
  EXPECT_FALSE(d().claudeWorking || d().needsAttention);
  d().signal("unknown");
  d().signal("");
  EXPECT_FALSE(d().claudeWorking);
}

TEST_F(SignalIntakeTest, ResultsCountOnlyDuringCommandWork) {
  playUncuttable();
  d().signal("type");
  d().signal("passed");
  EXPECT_FALSE(d().pendingResult) << "typing: nothing to show";

  d().signal("command");
  d().signal("failed");
  EXPECT_EQ(d().pendingResult, false);
  d().signal("command");  // a new command discards the unshown result
  EXPECT_FALSE(d().pendingResult);

  d().activity = Activity::typing;
  d().held = Activity::command;  // still holding the button
  d().signal("passed");
  EXPECT_EQ(d().pendingResult, true);
}

TEST_F(SignalIntakeTest, APassedCommandIsShownOnceTheButtonIsInHand) {
  d().signal("command");
  EXPECT_TRUE(started(clips().buttonIn));
  d().signal("passed");  // buttonIn may not be cut
  EXPECT_TRUE(started(clips().buttonIn));
  time.advance(totalSeconds(clips().buttonIn) + 1e-6);
  EXPECT_TRUE(started(clips().passedHop));
  EXPECT_FALSE(d().pendingResult);
}

TEST_F(SignalIntakeTest, TwoLimitsQueueOneStopSign) {
  playUncuttable();
  d().claudeWorking = d().needsAttention = true;
  d().signal("limit");
  d().signal("limit");
  EXPECT_FALSE(d().claudeWorking || d().needsAttention);
  ASSERT_EQ(d().announcements.size(), 1u);
  EXPECT_EQ(d().announcements.front().name, "stop");
  EXPECT_EQ(d().announcements.front().frames.size(), clips().stopSign.size());
}

TEST_F(SignalIntakeTest, AgentsQueueTripsInOrder) {
  playUncuttable();
  for (int i = 0; i < 5; ++i)
    d().signal("agents");
  for (int i = 0; i < 5; ++i)
    d().signal("agentsback");
  EXPECT_EQ(d().agentTrips,
            (std::deque<bool>{true, true, true, true, true, false, false, false, false, false}));
}

// A flood keeps a bounded queue that still ends the way the signals did, and the pet is back
// at work within a minute of the last trip signal.
TEST_F(SignalIntakeTest, AnAgentsFloodIsCappedAndThePetCatchesUp) {
  d().play(clips().wave, false, [this] { d().next(); });
  for (int i = 0; i < 100000; ++i)
    d().signal("agents");
  EXPECT_EQ(d().agentTrips, std::deque<bool>(10, true));
  d().signal("agentsback");
  d().signal("agentsback");  // the same direction as the last one: coalesced
  std::deque<bool> expected(9, true);
  expected.push_back(false);
  EXPECT_EQ(d().agentTrips, expected);

  d().signal("type");
  const Instant start = time.now();
  while (time.now() - start < 60 && d().held != Activity::typing)
    time.advance(0.1);
  EXPECT_LT(time.now() - start, 60);
  EXPECT_TRUE(d().agentTrips.empty());
  EXPECT_EQ(d().held, Activity::typing);
}

TEST_F(SignalIntakeTest, AnnouncementsAreUniqueByNameAndPokeOnlyWhenQueued) {
  playUncuttable();
  d().announce("hello", clips().wave);
  d().announce("hello", clips().cheer);
  d().announce("reset", clips().resetParty);
  ASSERT_EQ(d().announcements.size(), 2u);
  EXPECT_EQ(d().announcements[0].frames.size(), clips().wave.size());
  EXPECT_EQ(d().announcements[1].name, "reset");
}

TEST_F(SignalIntakeTest, ATouchAcknowledgesTheAlertAndStartsTheNextClipAtOnce) {
  d().signal("attention");
  EXPECT_TRUE(started(clips().alert));
  random.willDrawReal(5).willDraw(0);  // resting pause and idle move after the alert
  d().react();
  EXPECT_FALSE(d().needsAttention);
  EXPECT_EQ(surface.current(), clips().restImage);
}

TEST_F(SignalIntakeTest, ATouchCheersOnlyWhenThePetIsFree) {
  playUncuttable();
  d().react();
  EXPECT_FALSE(started(clips().cheer)) << "a clip that may not be cut is never cut by a touch";

  d().interruptible = true;
  d().held = Activity::typing;
  d().react();
  EXPECT_FALSE(started(clips().cheer));

  d().held.reset();
  d().react();
  EXPECT_TRUE(started(clips().cheer));
  EXPECT_FALSE(d().interruptible);
}

TEST_F(SignalIntakeTest, ATouchWakesADozingPetBeforeItCheers) {
  d().asleep = true;
  d().interruptible = true;
  d().react();
  EXPECT_FALSE(d().asleep);
  EXPECT_TRUE(started(clips().wake));
  time.advance(totalSeconds(clips().wake) + 1e-6);
  EXPECT_TRUE(started(clips().cheer));
}

// Two sessions of the assistant; signals without an id are a third, the anonymous one.
TEST_F(SignalIntakeTest, ThePetWorksUntilTheLastBusySessionIsDone) {
  playUncuttable();
  const HookSignalOrigin a = from("a"), b = from("b");
  d().signal("type", a);
  time.advance(10);
  d().signal("working", b);
  d().signal("done", a);
  EXPECT_TRUE(d().claudeWorking) << "b still works";
  d().signal("working");  // the anonymous session
  d().signal("done", b);
  EXPECT_TRUE(d().claudeWorking) << "the anonymous session still works";
  d().signal("done");
  EXPECT_FALSE(d().claudeWorking);

  // A session whose last work is older than the working lapse keeps nobody at work.
  d().signal("working", a);
  time.advance(workingTimeout - 5);
  d().signal("working", b);
  time.advance(10);
  d().signal("done", b);
  EXPECT_FALSE(d().claudeWorking);
}

TEST_F(SignalIntakeTest, ASessionGoingOnEndsOnlyTheAlertItRaised) {
  playUncuttable();
  const HookSignalOrigin a = from("a"), b = from("b");
  d().signal("type", a);
  d().signal("attention", b);
  time.advance(5);
  d().signal("working", a);
  EXPECT_TRUE(d().needsAttention) << "a never asked";
  d().signal("question", a);
  time.advance(3);
  d().signal("working", b);
  EXPECT_TRUE(d().needsAttention) << "a still asks";
  d().signal("working", a);
  EXPECT_FALSE(d().needsAttention);

  d().signal("attention", a);
  d().signal("attention", b);
  d().signal("done", a);
  EXPECT_TRUE(d().needsAttention) << "b still waits";
  d().react();  // a touch acknowledges every alert
  EXPECT_FALSE(d().needsAttention);
  time.advance(3);
  d().signal("working", b);
  d().signal("done", a);
  EXPECT_FALSE(d().needsAttention) << "acknowledged alerts stay ended";
}

TEST_F(SignalIntakeTest, ManySessionIdsKeepTheTableSmall) {
  playUncuttable();
  for (int i = 0; i < 1000; ++i)
    d().signal("working", from("session-" + std::to_string(i)));
  EXPECT_LE(d().sessions.size(), maxSessions);
  d().signal("working", from(std::string(maxIdLength + 1, 'x')));
  EXPECT_TRUE(d().sessions.contains("")) << "an id too long to keep counts as anonymous";
  time.advance(workingTimeout + 1);
  d().signal("done", from("late"));
  EXPECT_EQ(d().sessions.size(), 1u) << "sessions expire with the working lapse";
}

TEST_F(SignalIntakeTest, SignalsThatComeAfterTheirSessionsDoneAreOutOfDate) {
  playUncuttable();
  const double t = time.now() - 10;  // moments of events a while ago
  d().signal("type", from("a", t));
  d().signal("done", from("a", t + 2));
  d().signal("working", from("a", t + 1));  // sent before the "done", overtaken by it
  d().signal("attention", from("a", t + 1));
  EXPECT_FALSE(d().claudeWorking || d().needsAttention);
  d().signal("working", from("b", t + 1));  // another session has its own course
  EXPECT_TRUE(d().claudeWorking);
  d().signal("done", from("b", t + 1));
  d().signal("working", from("a", t + 3));  // the next prompt
  EXPECT_TRUE(d().claudeWorking);
  d().signal("done", from("a", t + 4));
  d().signal("working", from("a"));  // without a moment nothing is out of date
  EXPECT_TRUE(d().claudeWorking);
}

TEST_F(SignalIntakeTest, AResultThatOvertakesItsCommandWaitsForIt) {
  d().signal("type", from("a"));
  time.advance(totalSeconds(clips().laptopOut) + 0.1);
  d().signal("passed", from("a", {}, "toolu_1"));
  EXPECT_FALSE(d().pendingResult) << "held for its command";
  d().signal("command", from("a", {}, "toolu_1"));
  EXPECT_EQ(d().pendingResult, true);
  EXPECT_FALSE(d().commandRunning) << "the command is over already";
  EXPECT_TRUE(started(clips().laptopAway));
  time.advance(totalSeconds(clips().laptopAway) + 1e-6);
  time.advance(totalSeconds(clips().buttonIn) + 1e-6);
  EXPECT_TRUE(started(clips().passedHop));

  // A result of a command whose start came first counts at once.
  d().signal("command", from("a", {}, "toolu_2"));
  d().signal("failed", from("a", {}, "toolu_2"));
  EXPECT_EQ(d().pendingResult, false);
}

}  // namespace
}  // namespace pimsel
