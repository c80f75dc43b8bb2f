/*
 * Drives the delegate's birthday check by hand, with a temporary home holding the birthday sources
 * and a clock that the tests move. checkBirthday searches the files when the last search is more
 * than an hour old, hands that work to the background, and queues the party when the known
 * birthday is today. The background finishes the work at once unless a test defers it, so the
 * other tests read the outcome right after the call.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/AppFixture.h"
#include "tests/unit/sense/TemporaryHome.h"

namespace pimsel {
namespace {

using testing::AppFixture;
using testing::TemporaryHome;

class BirthdayDetectionTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    delegate->button = &surface;
    // Nothing on screen gives way, so every announcement stays queued for the test to read.
    delegate->interruptible = false;
    time.setLocalTime({2025, 6, 14, 10, 0, 0});
  }

  AppDelegate& d() { return *delegate; }

  // The messages of the log, without their time stamps.
  std::vector<std::string> logged() const {
    std::ifstream in(logFile());
    std::vector<std::string> messages;
    for (std::string line; std::getline(in, line);) {
      // Only the length of the sample stamp matters: 26 characters, the same for the other dates
      // used here. A shorter line would make substr throw.
      messages.push_back(line.substr(std::string("2025-06-14 10:00:00 +0000 ").size()));
    }
    return messages;
  }
  bool partyQueued() const {
    for (const Announcement& a : delegate->announcements) {
      if (a.name == "birthday") return true;
    }
    return false;
  }
  void writeBirthdayFile(const std::string& text) {
    home.write(".claude/pimsel-birthday.txt", text);
  }

  TemporaryHome home;
};

TEST_F(BirthdayDetectionTest, TheFirstTickSearchesAndLogsWhereTheBirthdayWasFound) {
  writeBirthdayFile("1990-07-14\n");
  // A second source with another date shows the order of precedence: the dedicated birthday file
  // wins.
  home.write(".claude/CLAUDE.md", "My birthday: 4/7\n");
  d().checkBirthday();
  EXPECT_EQ(d().birthday, (MonthDay{7, 14}));
  EXPECT_EQ(d().birthdayCheckedAt, time.now());
  EXPECT_EQ(logged(), std::vector<std::string>{"birthday found in pimsel-birthday.txt"});
}

TEST_F(BirthdayDetectionTest, SourcesAreSearchedAgainOnlyAfterMoreThanAnHour) {
  d().checkBirthday();
  EXPECT_EQ(d().birthday, std::nullopt);
  // Written after the first search, so it stays unseen until 3601 seconds have passed.
  home.write(".claude/projects/p/memory/me.md", "- Born on March 3rd\n");
  time.advance(3600);
  d().checkBirthday();
  EXPECT_EQ(d().birthday, std::nullopt) << "exactly an hour is not more than an hour";
  time.advance(1);
  d().checkBirthday();
  EXPECT_EQ(d().birthday, (MonthDay{3, 3}));

  // The search just made starts a new hour: 1800 seconds later the old answer still holds, and
  // 1800 + 1801 = 3601 is again more than 3600.
  std::filesystem::remove_all(home.claude());
  time.advance(1800);
  d().checkBirthday();
  EXPECT_EQ(d().birthday, (MonthDay{3, 3})) << "a removed birthday is known until the next search";
  time.advance(1801);
  d().checkBirthday();
  EXPECT_EQ(d().birthday, std::nullopt);
  // Five calls but three entries, one for each search that really ran.
  EXPECT_EQ(logged(),
            (std::vector<std::string>{"no birthday found", "birthday found in Claude memory",
                                      "no birthday found"}));
}

TEST_F(BirthdayDetectionTest, ThePartyComesOncePerBirthdayFromMidnightOn) {
  writeBirthdayFile("June 15");
  time.setLocalTime({2025, 6, 14, 23, 59, 59});
  d().checkBirthday();
  EXPECT_FALSE(d().isBirthdayToday());
  EXPECT_FALSE(partyQueued());

  time.advance(1);  // midnight
  d().checkBirthday();
  EXPECT_TRUE(d().isBirthdayToday());
  EXPECT_TRUE(partyQueued());
  EXPECT_EQ(d().partyDay, (CalendarDate{2025, 6, 15}));

  d().announcements.clear();
  // A hundred ticks of 1.5 seconds cover the first 150 seconds of the day; with the queue emptied
  // above, any repeat would show.
  for (int tick = 0; tick < 100; ++tick) {
    time.advance(1.5);
    d().checkBirthday();
  }
  time.setLocalTime({2025, 6, 15, 23, 59, 0});
  d().checkBirthday();
  EXPECT_FALSE(partyQueued()) << "once a day";

  time.setLocalTime({2025, 6, 16, 0, 0, 0});
  d().checkBirthday();
  EXPECT_FALSE(d().isBirthdayToday());
  EXPECT_EQ(d().partyDay, (CalendarDate{2025, 6, 15})) << "kept after the day";

  time.setLocalTime({2026, 6, 15, 9, 0, 0});
  d().checkBirthday();
  EXPECT_TRUE(partyQueued()) << "and again a year later";
}

TEST_F(BirthdayDetectionTest, FebruaryTheTwentyNinthIsOnlyTodayInLeapYears) {
  d().birthday = MonthDay{2, 29};
  struct Case {
    LocalTime when;
    bool today;
  };
  // In a common year neither 28 February nor 1 March stands in for the missing day. 2100 is such a
  // year, being divisible by 100 but not by 400.
  for (const Case c : {Case{{2024, 2, 29, 12, 0, 0}, true}, Case{{2025, 2, 28, 12, 0, 0}, false},
                       Case{{2025, 3, 1, 0, 0, 0}, false}, Case{{2028, 2, 29, 0, 0, 0}, true},
                       Case{{2100, 3, 1, 0, 0, 0}, false}}) {
    time.setLocalTime(c.when);
    EXPECT_EQ(d().isBirthdayToday(), c.today) << c.when.year << "-" << c.when.month;
  }
  d().birthday.reset();
  time.setLocalTime({2024, 2, 29, 12, 0, 0});
  EXPECT_FALSE(d().isBirthdayToday());
}

// The search runs in the background: the pet learns the birthday when it comes back, and the
// hourly rule holds while it is out.
TEST_F(BirthdayDetectionTest, TheSearchRunsInTheBackgroundAndItsOutcomeIsAppliedOnReturn) {
  writeBirthdayFile("2000-06-14\n");
  background.deferred = true;
  d().checkBirthday();
  EXPECT_EQ(background.waiting(), 1u);
  EXPECT_FALSE(d().birthday);
  EXPECT_FALSE(partyQueued());
  time.advance(1.5);
  d().checkBirthday();
  EXPECT_EQ(background.started, 1) << "no second search while the first is out";
  // No further tick follows, so applying the outcome must itself queue the party.
  background.finishAll();
  EXPECT_EQ(d().birthday, (MonthDay{6, 14}));
  EXPECT_TRUE(partyQueued());
  EXPECT_EQ(logged(), std::vector<std::string>{"birthday found in pimsel-birthday.txt"});
}

// A delegate gone before the search comes back is left alone.
TEST_F(BirthdayDetectionTest, ASearchThatComesBackAfterTheDelegateIsGoneChangesNothing) {
  background.deferred = true;
  d().checkBirthday();
  // The search is still out when the delegate is destroyed. Handling its outcome would have
  // written a log entry, so the absent file shows that it was dropped.
  delegate.reset();
  background.finishAll();
  EXPECT_FALSE(std::filesystem::exists(logFile()));
}

}  // namespace
}  // namespace pimsel
