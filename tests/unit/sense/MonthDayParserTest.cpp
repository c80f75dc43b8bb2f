#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "sense/MonthDayParser.h"

namespace pimsel {
namespace {

TEST(MonthDayParser, ReadsTheFourFormsAndTheFirstMatchingFormDecides) {
  struct Case {
    const char* text;
    std::optional<MonthDay> date;
  };
  const Case cases[] = {
      // Year-month-day.
      {"1990-07-14", MonthDay{7, 14}},
      {"born 1990-7-4, really", MonthDay{7, 4}},
      {"2024-13-05, or July 14", std::nullopt},  // the first form decides, even when invalid
      {"2024-02-30", MonthDay{2, 30}},           // days are not checked against the month
      {"2024-00-10 ", std::nullopt},
      {"2024-01-32", std::nullopt},
      {"12024-07-14", std::nullopt},  // a five-digit year is no year
      // Month name first.
      {"My birthday: July 14", MonthDay{7, 14}},
      {"SEPT. 3rd", MonthDay{9, 3}},
      {"jan 31", MonthDay{1, 31}},
      {"Mar 0", std::nullopt},
      {"dec 32", std::nullopt},
      {"Monday 5", std::nullopt},      // no month at the start of a word
      {"mayday 12", MonthDay{5, 12}},  // the rest of the word is anything
      // Day first.
      {"Born on the 3rd of March", MonthDay{3, 3}},
      {"My birthday is the 21st of December", MonthDay{12, 21}},
      {"14 jul", MonthDay{7, 14}},
      {"31 feb", MonthDay{2, 31}},
      {"0 feb", std::nullopt},
      // Month/day.
      {"birthday: 4/7", MonthDay{4, 7}},
      {"4/7/1990", MonthDay{4, 7}},
      {"13/7", std::nullopt},
      {"no date here", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(parseMonthDay(c.text), c.date) << c.text;
}

TEST(MonthDayParser, FormsAreTriedInOrderNotByPosition) {
  // A later form written earlier in the text still loses to an earlier form.
  EXPECT_EQ(parseMonthDay("4/7 or 14 jul or July 1 or 1990-08-09"), (MonthDay{8, 9}));
  EXPECT_EQ(parseMonthDay("4/7 or 14 jul or July 1"), (MonthDay{7, 1}));
  EXPECT_EQ(parseMonthDay("4/7 or 14 jul"), (MonthDay{7, 14}));
  // Both forms fit "3 March 12"; the month-first form is tried first.
  EXPECT_EQ(parseMonthDay("3 March 12"), (MonthDay{3, 12}));
}

// Sentences as people write them. U+00A0 and U+202F are the no-break spaces that pasted text
// and current time formatting carry.
TEST(MonthDayParser, ReadsDatesInSentencesAsPeopleWriteThem) {
  const std::string nbsp = "\xC2\xA0";
  const std::string narrowNbsp = "\xE2\x80\xAF";
  struct Case {
    std::string text;
    std::optional<MonthDay> date;
  };
  const Case cases[] = {
      {"I was born on 9 September 1990", MonthDay{9, 9}},
      {"Birthday: September 9, 1990", MonthDay{9, 9}},
      {"Birthday: September 9th 1990", MonthDay{9, 9}},
      {"birthday Sep 09", MonthDay{9, 9}},
      {"born Sep 1990", std::nullopt},  // a year is no day, and nothing else dates it
      {"born Sep 123 and 4/7", MonthDay{4, 7}},
      {"born 21 December", MonthDay{12, 21}},
      {"born 121 December", std::nullopt},  // no day is three digits long
      {"born 1990-07-145", std::nullopt},
      {"birthday 4/123", std::nullopt},
      {"birthday 4/7/1990", MonthDay{4, 7}},
      {"birthday July" + nbsp + "14", MonthDay{7, 14}},
      {"born 9" + narrowNbsp + "September 1990", MonthDay{9, 9}},
      {"born 21st" + nbsp + "of" + narrowNbsp + "December", MonthDay{12, 21}},
      {"born Sept." + nbsp + nbsp + "3rd", MonthDay{9, 3}},
      {"born July\xE2\x80\x83"
       "14",
       std::nullopt},  // an em space is no space here
  };
  for (const Case& c : cases)
    EXPECT_EQ(parseMonthDay(c.text), c.date) << c.text;
}

TEST(MonthDayParser, MonthNamesAreTheTwelveAbbreviationsInAnyCase) {
  EXPECT_EQ(monthNumber("jan"), 1);
  EXPECT_EQ(monthNumber("DEC"), 12);
  EXPECT_EQ(monthNumber("Sep"), 9);
  EXPECT_EQ(monthNumber("sept"), std::nullopt);
  EXPECT_EQ(monthNumber("abc"), std::nullopt);
}

}  // namespace
}  // namespace pimsel
