/*
 * Exercises application start-up against the fixture's fake clock, screen surface, random source
 * and event source. Each test arranges its inputs, calls launch(), then moves time by hand and
 * checks what was shown or which delegate state changed. Inputs that start-up reads, such as the
 * trust flag, the limits file or the bus switch, have to be set before launch().
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/SharedConstants.h"
#include "tests/support/AppFixture.h"
#include "tests/unit/sense/TemporaryHome.h"

namespace pimsel {
namespace {

using testing::AppFixture;
using testing::TemporaryHome;

class StartupTest : public AppFixture {
 protected:
  void launch(AppDelegate::LaunchOptions options = {}) {
    time.setLocalTime({2025, 6, 15, 14, 0, 0});
    delegate->applicationDidFinishLaunching(options);
  }
};

TEST_F(StartupTest, ShowsTheRestingPetLogsTheStartLineAndOpensWithTheWave) {
  accessibility.trusted = true;
  launch();
  // Fatal on failure, because the next two lines index the first two images.
  ASSERT_GE(surface.shown.size(), 2u);
  EXPECT_EQ(surface.shown[0], clips().restImage);
  EXPECT_EQ(surface.shown[1], clips().wave.front().image);
  EXPECT_FALSE(delegate->interruptible);

  std::ifstream in(logFile());
  std::stringstream text;
  text << in.rdbuf();
  // Only the end of the log is compared, so the timestamp digits before the offset are left free.
  EXPECT_TRUE(text.str().ends_with(" +0000 started; Accessibility access: true\n")) << text.str();

  // Queued before the clock moves, since the draws are consumed while time advances past the wave.
  random.willDrawReal(5).willDraw(0);  // then the scheduler: a resting pause
  // The extra microsecond steps just past the wave's end, so floating-point rounding cannot leave
  // its last frame showing.
  time.advance(totalSeconds(clips().wave) + 1e-6);
  EXPECT_EQ(surface.current(), clips().restImage);
  EXPECT_TRUE(random.exhausted());
}

TEST_F(StartupTest, AWarningFoundAtStartUpPlaysRightAfterTheOpeningWave) {
  TemporaryHome home;
  home.write(".claude/pimsel-limits.json",
             R"({"five_hour":{"used":95,"resets_at":)" +
                 std::to_string(static_cast<long long>(time.now()) + 3600) + "}}");
  launch();
  EXPECT_EQ(surface.shown[1], clips().wave.front().image) << "the wave comes first";
  ASSERT_EQ(delegate->announcements.size(), 1u);
  time.advance(totalSeconds(clips().wave) + 1e-6);
  EXPECT_EQ(surface.current(), clips().slowSign.front().image);
  EXPECT_TRUE(delegate->announcements.empty());
}

TEST_F(StartupTest, SubscribesTheThirteenHookSignals) {
  launch();
  EXPECT_EQ(events.hookPrefix, "com.pimsel.");
  EXPECT_EQ(events.hookNames, (std::vector<std::string>(signalNames.begin(), signalNames.end())));
}

TEST_F(StartupTest, AHookSignalReachesSignalOnTheNextTurnWithItsPrefixCut) {
  launch();
  events.post("com.pimsel.working");
  EXPECT_FALSE(delegate->claudeWorking);  // never handled inside the delivery itself
  time.runDue();
  EXPECT_TRUE(delegate->claudeWorking);

  events.post("com.pimsel.attention");
  // Neither an empty name nor the bare prefix carries a signal; both are posted after attention to
  // show that they leave its state standing.
  events.post("");
  events.post("com.pimsel.");
  time.runDue();
  EXPECT_TRUE(delegate->needsAttention);
}

TEST_F(StartupTest, ALockDuringTheWaveIsRecordedAtOnceWithoutCuttingTheWave) {
  launch();
  events.lock(true);
  EXPECT_TRUE(delegate->screenLocked);
  EXPECT_EQ(surface.current(), clips().wave.front().image);
  events.lock(false);
  EXPECT_FALSE(delegate->screenLocked);
}

TEST_F(StartupTest, TwoWakesDuringTheWaveQueueOneGreeting) {
  launch();
  events.wake();
  events.wake();
  // The second wake adds no entry while the first greeting still waits behind the wave.
  ASSERT_EQ(delegate->announcements.size(), 1u);
  EXPECT_EQ(delegate->announcements.front().name, "hello");
  EXPECT_EQ(delegate->announcements.front().frames.size(), clips().wave.size());
}

TEST_F(StartupTest, RunsWithoutAHookBus) {
  events.busAvailable = false;
  launch();
  // The same two draws as with a bus: the resting schedule does not depend on hooks.
  random.willDrawReal(5).willDraw(0);
  time.advance(totalSeconds(clips().wave) + 1e-6);
  EXPECT_EQ(surface.current(), clips().restImage);
}

}  // namespace
}  // namespace pimsel
