#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/AppFixture.h"

namespace pimsel {
namespace {

using testing::AppFixture;

constexpr double tick = 1.5;  // the probe timer's period
const std::string zoom = "/usr/bin/zoom";
const std::string spotify = "/opt/spotify/spotify";
const std::string claudeApp = "/home/u/Claude.app/Contents/MacOS/Claude";

class MediaUpdatersTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    d().button = &surface;
    // Nothing on screen may be cut short, so a poke changes no state behind the test's back.
    d().interruptible = false;
  }

  AppDelegate& d() { return *delegate; }

  // Whether `call` pokes. With a clip on screen that may be cut short, a poke runs the
  // scheduler at once, which first of all takes a queued agent trip; the trip's clip is
  // stopped again before it can change anything.
  template <typename Call>
  bool pokes(Call call) {
    d().interruptible = true;
    d().agentTrips = {true};
    call();
    const bool poked = d().agentTrips.empty();
    d().agentTrips.clear();
    if (d().frameTimer) time.cancel(*d().frameTimer);
    d().frameTimer.reset();
    d().interruptible = false;
    return poked;
  }

  // Runs one updater per tick over a script of "1" (on) and "0" (off) ticks, a tick apart,
  // and returns the flag after each tick the same way.
  template <typename Arrange, typename Update>
  std::string run(const std::string& script, Arrange arrange, Update update, const bool& flag) {
    std::string flags;
    for (char step : script) {
      arrange(step == '1');
      update();
      flags += flag ? '1' : '0';
      time.advance(tick);
    }
    return flags;
  }

  std::string callTicks(const std::string& script) {
    return run(
        script,
        [&](bool on) { probes.recorders = on ? std::vector{zoom} : std::vector<std::string>{}; },
        [&] { d().updateCall(); }, d().onCall);
  }

  std::string musicTicks(const std::string& script) {
    return run(
        script,
        [&](bool on) { probes.players = on ? std::vector{spotify} : std::vector<std::string>{}; },
        [&] { d().updateMusic(); }, d().musicPlaying);
  }
};

// ---- Microphone: calls and the assistant listening ----

TEST_F(MediaUpdatersTest, ACallNeedsMoreThanThreeSecondsOfUnbrokenMicrophoneUse) {
  // Ticks at 0, 1.5, 3 and 4.5: the off tick at 3 starts the run again at 4.5, which reaches
  // more than 3 s only at 9.
  EXPECT_EQ(callTicks("1101111"), "0000001");
}

TEST_F(MediaUpdatersTest, ACallEndsMoreThanFiveSecondsAfterTheLastMicrophoneTick) {
  EXPECT_EQ(callTicks("111"), "000");
  EXPECT_EQ(callTicks("1"), "1");
  // Off ticks at +1.5, +3, +4.5 keep it; +6 is more than 5 after the last use.
  EXPECT_EQ(callTicks("0001"), "1111");
  EXPECT_EQ(callTicks("0000"), "1110");
  EXPECT_FALSE(d().micSince);
}

TEST_F(MediaUpdatersTest, CallThresholdsAreStrict) {
  probes.recorders = {zoom};
  d().updateCall();
  time.advance(3);
  d().updateCall();
  EXPECT_FALSE(d().onCall) << "exactly 3 s is not more than 3 s";
  time.advance(0.001);
  EXPECT_TRUE(pokes([&] { d().updateCall(); }));
  EXPECT_TRUE(d().onCall);

  probes.recorders.clear();
  time.advance(5);
  EXPECT_FALSE(pokes([&] { d().updateCall(); }));
  EXPECT_TRUE(d().onCall) << "exactly 5 s after the last use";
  time.advance(0.001);
  EXPECT_TRUE(pokes([&] { d().updateCall(); }));
  EXPECT_FALSE(d().onCall);
}

TEST_F(MediaUpdatersTest, TheAssistantAloneOnTheMicrophoneIsListeningButNeverACall) {
  probes.recorders = {claudeApp, "/opt/Claude/claude"};
  for (int i = 0; i < 10; ++i) {
    d().updateCall();
    time.advance(tick);
  }
  EXPECT_TRUE(d().claudeIsListening());
  EXPECT_FALSE(d().onCall);
  EXPECT_FALSE(d().micSince);

  // Someone else beside it is a call, and the assistant still listens.
  probes.recorders = {claudeApp, zoom};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FALSE(d().onCall);
    d().updateCall();
    time.advance(tick);
  }
  EXPECT_TRUE(d().onCall);
  EXPECT_TRUE(d().claudeIsListening());

  probes.recorders = {zoom};
  EXPECT_FALSE(d().claudeIsListening());
}

TEST_F(MediaUpdatersTest, OurOwnProgramNeverCountsAsMicrophoneOrSoundUser) {
  probes.recorders = {probes.ownPath, "/Applications/Pimsel.app/Contents/MacOS/Pimsel"};
  probes.players = probes.recorders;
  for (int i = 0; i < 10; ++i) {
    d().updateCall();
    d().updateMusic();
    time.advance(tick);
  }
  EXPECT_FALSE(d().onCall || d().musicPlaying || d().claudeIsListening());
  EXPECT_FALSE(d().micSince || d().soundSince);
}

// ---- Music ----

TEST_F(MediaUpdatersTest, MusicNeedsMoreThanSixSecondsOfSoundAndLastsEightAfterIt) {
  // 0 … 6 is not more than 6; 7.5 is.
  EXPECT_EQ(musicTicks("111111"), "000001");
  // Off ticks +1.5 … +7.5 keep it; +9 is more than 8 after the last sound.
  EXPECT_EQ(musicTicks("000000"), "111110");
  EXPECT_EQ(musicTicks("1111011111"), "0000000000") << "one quiet tick breaks the run";
}

TEST_F(MediaUpdatersTest, MusicPokesWhenItStartsAndWhenItEndsOnly) {
  EXPECT_EQ(musicTicks("11111"), "00000");
  EXPECT_TRUE(pokes([&] { d().updateMusic(); }));  // 7.5 s of sound
  time.advance(tick);
  EXPECT_FALSE(pokes([&] { d().updateMusic(); }));  // still on
  time.advance(tick);
  EXPECT_EQ(musicTicks("00000"), "11111");
  EXPECT_TRUE(pokes([&] { d().updateMusic(); }));  // 9 s after the last sound
  EXPECT_FALSE(d().musicPlaying);
}

TEST_F(MediaUpdatersTest, SoundDuringAVideoOrACallIsNotMusic) {
  probes.players = {spotify};
  for (bool video : {true, false}) {
    SCOPED_TRACE(video ? "video" : "call");
    d().videoPlaying = video;
    d().onCall = !video;
    d().soundSince = time.now() - 2;  // a run of sound that had begun
    for (int i = 0; i < 8; ++i) {
      d().updateMusic();
      EXPECT_FALSE(d().soundSince);
      time.advance(tick);
    }
    EXPECT_FALSE(d().musicPlaying);
  }

  // Music already on stops hearing once a video starts, and ends after its grace.
  d().videoPlaying = false;
  d().onCall = false;
  EXPECT_EQ(musicTicks("111111"), "000001");
  d().videoPlaying = true;
  EXPECT_EQ(musicTicks("111111"), "111110");
}

// ---- Video ----

TEST_F(MediaUpdatersTest, AVideoStartsAtOnceAndEndsMoreThanEightSecondsIntoAGap) {
  EXPECT_TRUE(pokes([&] { d().updateVideo({7}); }));
  EXPECT_TRUE(d().videoPlaying);
  EXPECT_EQ(d().videoLocksSeen, (std::set<std::int64_t>{7}));

  time.advance(tick);
  d().updateVideo({});
  const Instant gapStart = time.now();
  EXPECT_EQ(d().videoGapSince, gapStart);
  time.advance(8);
  EXPECT_FALSE(pokes([&] { d().updateVideo({}); }));
  EXPECT_TRUE(d().videoPlaying) << "exactly 8 s of gap";
  EXPECT_EQ(d().videoGapSince, gapStart);
  time.advance(0.001);
  EXPECT_TRUE(pokes([&] { d().updateVideo({}); }));
  EXPECT_FALSE(d().videoPlaying);
  EXPECT_FALSE(d().videoGapSince);
  EXPECT_TRUE(d().videoLocksSeen.empty());

  // Without a video an empty tick starts no gap.
  d().updateVideo({});
  EXPECT_FALSE(d().videoGapSince);
}

TEST_F(MediaUpdatersTest, AVideoBackWithinTheGraceChangesTheChannelOnlyInTheChair) {
  d().updateVideo({1});
  auto gapOfSevenAndAHalfSeconds = [&] {
    time.advance(tick);
    d().updateVideo({});
    time.advance(6);
    d().updateVideo({});
    time.advance(tick);
  };
  for (bool inChair : {false, true}) {
    SCOPED_TRACE(inChair ? "in the chair" : "not in the chair");
    d().inChair = inChair;
    gapOfSevenAndAHalfSeconds();
    d().updateVideo({1});
    EXPECT_TRUE(d().videoPlaying);
    EXPECT_FALSE(d().videoGapSince);
    EXPECT_EQ(d().channelChangePending, inChair);
  }
  // Only the change of channel pokes: the video was on all along.
  gapOfSevenAndAHalfSeconds();
  EXPECT_TRUE(pokes([&] { d().updateVideo({1}); }));
  d().inChair = false;
  gapOfSevenAndAHalfSeconds();
  EXPECT_FALSE(pokes([&] { d().updateVideo({1}); }));
}

TEST_F(MediaUpdatersTest, AVideoReplacedByNewLocksWithoutAGapChangesTheChannel) {
  d().inChair = true;
  d().updateVideo({1, 2});
  d().updateVideo({2, 3});  // shares a lock: the same video
  EXPECT_FALSE(d().channelChangePending);
  EXPECT_EQ(d().videoLocksSeen, (std::set<std::int64_t>{2, 3}));
  d().updateVideo({4});
  EXPECT_TRUE(d().channelChangePending);
  EXPECT_EQ(d().videoLocksSeen, (std::set<std::int64_t>{4}));

  d().channelChangePending = false;
  d().inChair = false;
  EXPECT_FALSE(pokes([&] { d().updateVideo({5}); }));
  EXPECT_FALSE(d().channelChangePending);
}

TEST_F(MediaUpdatersTest, VideoLocksComeFromInhibitorsThatKeepTheDisplayAwakeForAVideo) {
  probes.inhibitors = {
      IdleInhibitor{1, true, "Playing video", "firefox", "firefox-esr"},
      IdleInhibitor{2, false, "Playing video", "firefox", "firefox-esr"},
      IdleInhibitor{3, true, "Copying files", "nautilus", ""},
      IdleInhibitor{4, true, "Streaming video", "SDL", "moonlight"},
  };
  EXPECT_EQ(d().videoLocks(), (std::set<std::int64_t>{1}));
}

// ---- Downloads ----

TEST_F(MediaUpdatersTest, ADownloadIsAnInstallerOrAPartialFileInTheDownloadFolder) {
  probes.downloads = {"report.pdf", "movie.PART"};
  EXPECT_FALSE(d().somethingIsDownloading());
  probes.installer = true;
  EXPECT_TRUE(d().somethingIsDownloading());
  probes.installer = false;
  probes.downloads.push_back("disk.iso.crdownload");
  EXPECT_TRUE(d().somethingIsDownloading());
}

// ---- Battery ----

TEST_F(MediaUpdatersTest, BatteryChargeSetsTheRedness) {
  struct Case {
    int percent;
    int redness;
  };
  for (const Case& c : {Case{100, 0}, Case{21, 0}, Case{20, 1}, Case{16, 1}, Case{15, 2},
                        Case{11, 2}, Case{10, 3}, Case{0, 3}}) {
    probes.battery = c.percent;
    EXPECT_FALSE(pokes([&] { d().checkBattery(); })) << "the next frame shows the tint";
    EXPECT_EQ(d().redness, c.redness) << c.percent << " %";
  }
}

TEST_F(MediaUpdatersTest, WithoutABatteryTheRednessStaysAsItWas) {
  probes.battery = 12;
  d().checkBattery();
  probes.battery.reset();
  d().checkBattery();
  EXPECT_EQ(d().redness, 2);
  d().redness = 0;
  d().checkBattery();
  EXPECT_EQ(d().redness, 0);
}

}  // namespace
}  // namespace pimsel
