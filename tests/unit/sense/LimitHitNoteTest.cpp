/*
 * Checks how resetTimeFromNote turns the wording of a limit message into an instant, with a
 * virtual clock in a fixed time zone. Three readings are tried in order: a resets_at field with an
 * absolute time, a "resets in" duration added to now, and a clock time that means its next
 * occurrence. The order of the readings decides, not their position in the note. When none
 * answers, the result is nullopt.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "sense/LimitHitNote.h"
#include "tests/support/VirtualTime.h"

namespace pimsel {
namespace {

using testing::VirtualTime;

// Tuesday 2025-06-10, in a zone two hours east of UTC.
constexpr int zone = 2 * 3600;

class LimitHitNoteTest : public ::testing::Test {
 protected:
  VirtualTime time{0, zone};
  // Works for June 2025 only, and the local time must exist, since the result is dereferenced
  // unchecked.
  Instant at(int day, int hour, int minute) const {
    return *time.instantOf({2025, 6, day, hour, minute, 0});
  }
};

TEST_F(LimitHitNoteTest, ReadsTheResetFromTheFirstReadingThatAnswers) {
  time.setLocalTime({2025, 6, 10, 9, 15, 0});
  // The expected values are built from this one reading, which works because the virtual clock
  // stands still while the cases run.
  const Instant now = time.now();
  struct Case {
    const char* name;
    const char* note;
    std::optional<Instant> reset;
  };
  // A reading that finds no usable number passes on to the next one, but not to a second phrase of
  // its own kind: "resets in soon, resets in 2h" therefore gives nothing. Minutes are simply
  // added, so 5:75pm is 17:00 plus 75 minutes, or 18:15.
  const Case cases[] = {
      {"resets_at field", R"({"type":"limit","resets_at":1750003600})", 1750003600.0},
      {"field wins over a resets-in phrase placed before it",
       R"({"message":"Limit reached, resets in 2h","resetsAt": 1750003600})", 1750003600.0},
      {"field escaped inside a JSON string", R"({"raw":"{\"resets_at\":1750009999}"})",
       1750009999.0},
      {"field in capitals, white space around the colon", "RESETS_AT :\t1750000001", 1750000001.0},
      {"nine digits are no field", R"({"resets_at":175000360, "x":"resets in 1h"})", now + 3600},
      {"hours", "Limit reached. Resets in 2h.", now + 7200},
      {"minutes", "resets in 45m", now + 2700},
      {"hours and minutes", "Your limit resets in 1h 30m", now + 5400},
      {"words after the numbers", "reset in 3 hours", now + 3 * 3600},
      {"no number passes on to the clock time", "resets in a while; resets at 5pm", at(10, 17, 0)},
      {"only the first resets-in phrase counts", "resets in soon, resets in 2h", std::nullopt},
      {"12am is the coming midnight", "resets at 12am", at(11, 0, 0)},
      {"12pm is noon", "resets 12pm", at(10, 12, 0)},
      {"5:30 p.m. read in the morning is today", "Limit resets 5:30 p.m. (Europe/Berlin)",
       at(10, 17, 30)},
      {"an hour already past is tomorrow", "resets at 9am", at(11, 9, 0)},
      {"minutes beyond 59 carry into the hour", "resets at 5:75pm", at(10, 18, 15)},
      {"narrow no-break space before PM", "Limit resets at 5:30\u202FPM", at(10, 17, 30)},
      {"no-break spaces between the words", "resets\u00A0in\u00A02\u00A0h", now + 7200},
      {"no-break space around the field's colon", "resets_at\u00A0:\u00A01750000001", 1750000001.0},
      {"nothing readable", "You have hit your limit.", std::nullopt},
      {"empty note", "", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(resetTimeFromNote(c.note, time), c.reset) << c.name;
}

TEST_F(LimitHitNoteTest, AClockTimeReadInTheEveningIsTomorrow) {
  time.setLocalTime({2025, 6, 10, 18, 0, 0});
  // At 18:00 the time 17:30 has already gone by, so it means the 11th.
  EXPECT_EQ(resetTimeFromNote("resets 5:30 p.m.", time), at(11, 17, 30));
  time.setLocalTime({2025, 6, 30, 23, 0, 0});
  EXPECT_EQ(resetTimeFromNote("resets at 1am", time), *time.instantOf({2025, 7, 1, 1, 0, 0}))
      << "tomorrow may lie in the next month";
}

TEST_F(LimitHitNoteTest, AnHourCountTooLongForAnyClockTellsNothing) {
  // Twenty digits do not fit a 64-bit integer, and the answer must be nothing rather than a
  // wrapped number. A count of zero is valid and means now.
  EXPECT_EQ(resetTimeFromNote("resets in 99999999999999999999h", time), std::nullopt);
  EXPECT_EQ(resetTimeFromNote("resets in 0h", time), time.now());
}

}  // namespace
}  // namespace pimsel
