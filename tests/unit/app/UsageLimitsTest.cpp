/*
 * Drives checkLimits and the "limit" signal on virtual time, with files in a temporary home as
 * input and the queued announcements as output. Usage comes from a limits file, which carries
 * reset times, and from a desktop history, which does not. Between checks the delegate remembers
 * the coming resets in upcomingResets, the highest warning shown per window in shownLimitLevel,
 * and the last desktop shares in lastDesktopUsage. The tests read these maps as well as the
 * announcements, since they decide what a later check may show.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/AppFixture.h"
#include "tests/unit/sense/TemporaryHome.h"

namespace pimsel {
namespace {

using testing::AppFixture;
using testing::TemporaryHome;

using Names = std::vector<std::string>;

class UsageLimitsTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    delegate->button = &surface;
    // Nothing on screen gives way, so every announcement stays queued for the test to read.
    delegate->interruptible = false;
  }

  AppDelegate& d() { return *delegate; }

  // The names announced since the last call.
  Names announced() {
    Names names;
    for (const Announcement& a : d().announcements)
      names.push_back(a.name);
    // Emptying the queue makes every expectation cover one step only; otherwise an earlier sign
    // would be counted again.
    d().announcements.clear();
    return names;
  }
  Names check() {
    d().checkLimits();
    return announced();
  }

  // Builds one member of the limits object, without the outer braces, so that several can be
  // joined with commas. std::to_string writes 99.5 as 99.500000, which is still valid JSON, and
  // the reset time is cut to whole seconds.
  static std::string limit(const std::string& key, double used, double resetsAt) {
    return "\"" + key + "\":{\"used\":" + std::to_string(used) +
           ",\"resets_at\":" + std::to_string(static_cast<std::int64_t>(resetsAt)) + "}";
  }
  void writeLimits(const std::string& entries) {
    home.write(".claude/pimsel-limits.json", "{" + entries + "}");
  }
  // The sample under test is the last of two; the earlier one names a different limit, so a check
  // that read it would miss the usage given here.
  void writeDesktop(const std::string& usage) {
    home.write(home.config() / "Claude/plan-usage-history.json",
               R"({"samples":[{"t":1,"u":{"old":1}},{"t":2,"u":)" + usage + "}]}");
  }

  // As a member it exists before SetUp runs and lasts until after TearDown, so the files are there
  // for the whole test.
  TemporaryHome home;
};

TEST_F(UsageLimitsTest, EachWarningShowsOncePerWindowAndSlowNeverFollowsStop) {
  const double reset = time.now() + 3600;
  // The key joins the limit's name and its reset second, so a later reset time makes a new key
  // with no warning recorded yet.
  const std::string window = "five_hour@" + std::to_string(static_cast<std::int64_t>(reset));
  writeLimits(limit("five_hour", 95, reset));
  EXPECT_EQ(check(), Names{"slow"});
  EXPECT_EQ(d().upcomingResets.at("five_hour"), reset);
  // The level stored is the threshold passed, not the share: 95 gives 90, and 99.5 below gives 99.
  EXPECT_EQ(d().shownLimitLevel.at(window), 90);

  time.advance(15);
  EXPECT_EQ(check(), Names{});
  writeLimits(limit("five_hour", 99.5, reset));
  EXPECT_EQ(check(), Names{"stop"});
  EXPECT_EQ(d().shownLimitLevel.at(window), 99);
  // A fall to 92 within the same window must not lower the stored 99, or the slow sign would
  // follow the stop sign.
  writeLimits(limit("five_hour", 92, reset));
  EXPECT_EQ(check(), Names{});
  EXPECT_EQ(d().shownLimitLevel.at(window), 99);
}

TEST_F(UsageLimitsTest, AWindowEndBringsOnePartyAndANewWindowWarnsAfresh) {
  const double reset = time.now() + 3600;
  writeLimits(limit("five_hour", 95, reset) + "," + limit("seven_day", 10, reset));
  EXPECT_EQ(check(), Names{"slow"});

  time.advance(3599);
  EXPECT_EQ(check(), Names{});
  time.advance(1);  // now is the reset time itself: the window has ended
  EXPECT_EQ(check(), Names{"reset"}) << "two windows ending together give one party";
  EXPECT_TRUE(d().upcomingResets.empty()) << "the file's old reset time is not recorded again";
  time.advance(15);
  EXPECT_EQ(check(), Names{});

  // The reset time moves on by 18000 seconds, so the same share of 95 belongs to a new window and
  // warns again.
  writeLimits(limit("five_hour", 95, reset + 18000));
  EXPECT_EQ(check(), Names{"slow"});
  EXPECT_EQ(d().upcomingResets.at("five_hour"), reset + 18000);
}

TEST_F(UsageLimitsTest, EveryFutureWindowIsRecordedAndOnlyFutureOnesAreWarnedAbout) {
  const double now = time.now();
  // A share of 0 is recorded too, because its end still brings a party. A window whose reset time
  // equals the present has already ended, so its 99 gives no stop sign.
  writeLimits(limit("quiet", 0, now + 60) + "," + limit("ended", 99, now) + "," +
              limit("long_ago", 95, now - 3600));
  EXPECT_EQ(check(), Names{});
  EXPECT_EQ(d().upcomingResets, (std::map<std::string, double>{{"quiet", now + 60}}));
  EXPECT_TRUE(d().shownLimitLevel.empty());
  time.advance(60);
  EXPECT_EQ(check(), Names{"reset"});
}

TEST_F(UsageLimitsTest, TwoLimitsReachingNinetyTogetherGiveOneSlowSign) {
  const double reset = time.now() + 3600;
  // 90 itself already reaches the threshold. One sign is queued, but both windows get their level
  // recorded, so neither warns again on the next check.
  writeLimits(limit("a", 90, reset) + "," + limit("b", 93, reset));
  EXPECT_EQ(check(), Names{"slow"});
  EXPECT_EQ(d().shownLimitLevel.size(), 2u);
}

TEST_F(UsageLimitsTest, ALimitsFileOfTheWrongShapeCountsAsAbsent) {
  const double reset = time.now() + 3600;
  // One share of the wrong type voids the whole file, including the valid entry "a" that would
  // have warned at 95.
  writeLimits(limit("a", 95, reset) + R"(,"b":{"used":"95","resets_at":1})");
  EXPECT_EQ(check(), Names{});
  EXPECT_TRUE(d().upcomingResets.empty());
  EXPECT_TRUE(d().shownLimitLevel.empty());
}

TEST_F(UsageLimitsTest, HostileLimitsFilesChangeNothing) {
  const std::string path = ".claude/pimsel-limits.json";
  const auto reset = std::to_string(static_cast<std::int64_t>(time.now() + 3600));
  const std::string valid = R"({"a":{"used":95,"resets_at":)" + reset + "}}";
  // Closed with as many braces below, this is well-formed JSON 100,000 levels deep around a valid
  // entry.
  std::string deepObjects;
  for (int i = 0; i < 100000; ++i)
    deepObjects += R"({"a":)";
  // Each body is refused for its own reason: 5 MiB of spaces before valid JSON, binary data, and
  // extreme nesting of arrays and of objects. The binary one needs its length of 11 spelled out,
  // as it holds zero bytes that would end a plain C string.
  const std::vector<std::string> bodies = {
      std::string(5 << 20, ' ') + valid,  // too large, however valid
      std::string("\x89PNG\r\n\x1A\n\0\0\xFF", 11),
      std::string(100000, '[') + std::string(100000, ']'),
      deepObjects + valid + std::string(100000, '}'),
  };
  for (const std::string& body : bodies) {
    home.write(path, body);
    EXPECT_EQ(check(), Names{}) << body.substr(0, 40);
  }
  std::filesystem::remove(home.root() / path);
  // Opening a FIFO for reading normally waits for a writer, and none comes here, so a blocking
  // open would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo((home.root() / path).c_str(), 0600), 0);
  EXPECT_EQ(check(), Names{}) << "a FIFO never blocks the check";
  std::filesystem::remove(home.root() / path);
  std::filesystem::create_directories(home.root() / path);
  EXPECT_EQ(check(), Names{});
  EXPECT_TRUE(d().upcomingResets.empty());

  // An entry whose reset time names no window is skipped; its neighbours still count.
  std::filesystem::remove(home.root() / path);
  home.write(path,
             R"({"far":{"used":99,"resets_at":1e300},"a":{"used":95,"resets_at":)" + reset + "}}");
  // Had "far" counted, its share of 99 would have brought a stop sign, so a lone slow sign proves
  // it was skipped.
  EXPECT_EQ(check(), Names{"slow"});
  EXPECT_EQ(d().upcomingResets.count("far"), 0u);
}

TEST_F(UsageLimitsTest, ALimitsFileThatIsNotUtf8CountsAsAbsent) {
  // The byte 0xFF cannot occur in UTF-8. Share and reset time are otherwise good enough for a slow
  // sign, so the silence comes from the encoding alone.
  const auto reset = std::to_string(static_cast<std::int64_t>(time.now() + 3600));
  home.write(".claude/pimsel-limits.json",
             "{\"fiv\xFF_hour\":{\"used\":95,\"resets_at\":" + reset + "}}");
  EXPECT_EQ(check(), Names{});
  EXPECT_TRUE(d().upcomingResets.empty());
}

TEST_F(UsageLimitsTest, TheDesktopHistoryInfersAResetFromAFallOfMoreThanFivePoints) {
  writeDesktop(R"({"session":80})");
  EXPECT_EQ(check(), Names{}) << "the first reading is never a reset";
  struct Case {
    double from, to;
    bool reset;
  };
  // A fall of exactly 5, from 80 to 75, is no reset, while 5.1 is. All new shares stay below 90 so
  // that no warning mixes in.
  for (const Case c : {Case{80, 76, false}, Case{80, 75, false}, Case{80, 74.9, true},
                       Case{80, 74, true}, Case{5, 0, false}, Case{40, 80, false}}) {
    // Setting the previous reading directly makes each case independent of the one before.
    d().lastDesktopUsage["session"] = c.from;
    writeDesktop("{\"session\":" + std::to_string(c.to) + "}");
    EXPECT_EQ(check(), c.reset ? Names{"reset"} : Names{}) << c.from << " to " << c.to;
    EXPECT_EQ(d().lastDesktopUsage.at("session"), c.to);
  }
  EXPECT_TRUE(d().upcomingResets.empty()) << "the desktop history tells no reset times";
}

TEST_F(UsageLimitsTest, ADesktopLimitWarnsSlowThenStopAndAgainAfterAReset) {
  writeDesktop(R"({"session":91})");
  EXPECT_EQ(check(), Names{"slow"});
  writeDesktop(R"({"session":99})");
  EXPECT_EQ(check(), Names{"stop"});
  EXPECT_EQ(check(), Names{});
  // From 99 to 92 is a fall of 7, which counts as a reset and clears the recorded 99. The 92 then
  // warns as if for the first time and leaves 90.
  writeDesktop(R"({"session":92})");
  EXPECT_EQ(check(), (Names{"reset", "slow"})) << "the reset re-arms the warnings";
  EXPECT_EQ(d().shownLimitLevel.at("session@desktop"), 90);
}

TEST_F(UsageLimitsTest, ExpiredResetsComeFirstThenTheDesktopThenTheLimitsFile) {
  // Due exactly now, so it counts as expired. The three sources are set up to give three different
  // names, which makes their order visible.
  d().upcomingResets["limit"] = time.now();
  writeDesktop(R"({"session":99})");
  writeLimits(limit("a", 95, time.now() + 60));
  EXPECT_EQ(check(), (Names{"reset", "stop", "slow"}));
}

TEST_F(UsageLimitsTest, TheLimitSignalRecordsTheResetTheNoteTells) {
  home.write(".claude/pimsel-limit-hit.json", R"({"error":"Limit reached, resets in 2h"})");
  d().signal("limit");
  EXPECT_EQ(d().upcomingResets.at("limit"), time.now() + 7200);
  time.advance(60);
  // The note can tell the reset as words, counted from now (2h is 7200 seconds), or as an absolute
  // time in seconds, which is taken as it is.
  home.write(".claude/pimsel-limit-hit.json", R"({"resets_at": 1750100000})");
  d().signal("limit");
  EXPECT_EQ(d().upcomingResets.at("limit"), 1750100000.0) << "updated by every signal";
  EXPECT_EQ(announced(), Names{"stop"}) << "one stop sign queued for both";

  std::filesystem::remove(home.claude() / "pimsel-limit-hit.json");
  // Cleared first, because the entry from the earlier signal would otherwise hide whether a signal
  // without a note records anything.
  d().upcomingResets.clear();
  d().signal("limit");
  EXPECT_TRUE(d().upcomingResets.empty());
  EXPECT_EQ(announced(), Names{"stop"}) << "the sign shows without a note too";
}

// A flood of "limit" signals reads the note once per version of the file, in the background;
// every signal still works the moment out anew from what the note says.
TEST_F(UsageLimitsTest, TheLimitHitNoteIsReadOncePerVersionAndOffTheMainThread) {
  const std::string note = ".claude/pimsel-limit-hit.json";
  home.write(note, R"({"error":"Limit reached, resets in 2h"})");
  // Holds background work back until finishAll, so the test can look at the state while the read
  // is still under way.
  background.deferred = true;
  for (int i = 0; i < 1000; ++i)
    d().signal("limit");
  EXPECT_EQ(background.started, 1) << "one read out at a time";
  EXPECT_FALSE(d().upcomingResets.contains("limit")) << "nothing known before the read is back";
  EXPECT_EQ(announced(), Names{"stop"}) << "the sign does not wait for the note";
  // Five seconds pass before the read is back, and the two hours count from its return, not from
  // the signals.
  time.advance(5);
  background.finishAll();
  EXPECT_EQ(d().upcomingResets.at("limit"), time.now() + 7200);

  time.advance(60);
  for (int i = 0; i < 1000; ++i)
    d().signal("limit");
  EXPECT_EQ(background.started, 1) << "the same version is not read again";
  EXPECT_EQ(d().upcomingResets.at("limit"), time.now() + 7200) << "worked out from now";

  // 2h 30m is 9000 seconds. The moment must change only after this second read has finished.
  home.write(note, R"({"error":"Limit reached, resets in 2h 30m"})");
  d().signal("limit");
  EXPECT_EQ(background.started, 2) << "a new version is read";
  background.finishAll();
  EXPECT_EQ(d().upcomingResets.at("limit"), time.now() + 9000);
}

}  // namespace
}  // namespace pimsel
