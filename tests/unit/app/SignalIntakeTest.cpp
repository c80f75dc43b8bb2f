#include <gtest/gtest.h>

#include "tests/support/AppFixture.h"

namespace pimsel {
namespace {

using testing::AppFixture;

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

}  // namespace
}  // namespace pimsel
