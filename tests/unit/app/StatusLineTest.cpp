/*
 * Feeds JSON status updates to readStatusLine and checks the two things it returns together: the
 * optional limits object, which parseLimitsFile must be able to read back, and the text for the
 * terminal. The limits stay unset when no window can be used, while the text is still produced.
 * parseIsoInstant, which turns a written time into seconds since the epoch, is also tested by
 * itself.
 */
#include <gtest/gtest.h>

#include "app/StatusLine.h"
#include "sense/LimitsFile.h"

namespace pimsel {
namespace {

TEST(StatusLine, WritesWhatTheLimitsReaderAccepts) {
  const StatusLineReading reading = readStatusLine(nlohmann::json::parse(R"({
    "model": {"id": "m", "display_name": "Opus"},
    "rate_limits": {
      "five_hour": {"used_percentage": 42, "resets_at": 1767225600},
      "seven_day": {"used_percentage": 12.5, "resets_at": "2026-01-07T10:00:00Z"}
    }})"));
  ASSERT_TRUE(reading.limits);
  // nlohmann::json keeps object keys sorted, so "resets_at" comes before "used" whatever the
  // insertion order. The share is stored as a floating-point number, hence 42.0 for 42.
  EXPECT_EQ(reading.limits->dump(), R"({"five_hour":{"resets_at":1767225600,"used":42.0},)"
                                    R"("seven_day":{"resets_at":1767780000,"used":12.5}})");
  const auto entries = parseLimitsFile(reading.limits->dump());
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 2u);
  EXPECT_EQ(limitWindowIdentifier((*entries)[0]), "five_hour@1767225600");
  EXPECT_DOUBLE_EQ((*entries)[1].used, 12.5);
  EXPECT_EQ(reading.text, "Opus · 5h 42% · 7d 12.5%");
}

TEST(StatusLine, LeavesTheFileAloneWithoutUsableLimits) {
  // Each update lacks one thing a window needs: an object to sit in, a numeric share, or a reset
  // time that can be read and is in range. A share written as the string "42" does not count.
  for (const char* update : {
           R"({"model": {"display_name": "Opus"}})",
           R"({"rate_limits": null})",
           R"({"rate_limits": {}})",
           R"({"rate_limits": {"five_hour": {"used_percentage": "42", "resets_at": 1}}})",
           R"({"rate_limits": {"five_hour": {"used_percentage": 42}}})",
           R"({"rate_limits": {"five_hour": {"used_percentage": 42, "resets_at": "soon"}}})",
           R"({"rate_limits": {"five_hour": {"used_percentage": 42, "resets_at": null}}})",
           R"({"rate_limits": {"five_hour": {"used_percentage": 1, "resets_at": 1e300}}})",
           R"({"rate_limits": [1, 2]})",
       }) {
    const StatusLineReading reading = readStatusLine(nlohmann::json::parse(update));
    EXPECT_FALSE(reading.limits) << update;
    EXPECT_FALSE(reading.text.empty()) << update;
  }
}

TEST(StatusLine, SkipsBadWindowsAndKeepsGoodOnes) {
  // A reset time may be a string of digits, unlike the share. Without a model the text starts at
  // the first limit, with no separator before it.
  const StatusLineReading reading = readStatusLine(nlohmann::json::parse(R"({"rate_limits": {
      "five_hour": {"used_percentage": 99.5, "resets_at": "1767225600"},
      "seven_day": "full"}})"));
  ASSERT_TRUE(reading.limits);
  EXPECT_EQ(reading.limits->dump(), R"({"five_hour":{"resets_at":1767225600,"used":99.5}})");
  EXPECT_EQ(reading.text, "5h 99.5%");
}

TEST(StatusLine, KeepsControlCharactersOffTheTerminal) {
  // C0, DEL and C1 (U+009B is the one-byte escape that starts a terminal command); U+00A0 and
  // other letters stay.
  const StatusLineReading reading = readStatusLine(nlohmann::json::parse(
      R"({"model": {"display_name": "Op\u001b[2Jus\n\u007f\u0080\u009b2J\u009f\u00a0é"},
          "rate_limits": {"x\u009b_y": {"used_percentage": 1, "resets_at": 1}}})"));
  EXPECT_EQ(reading.text, "Op[2Jus2J\u00a0é · x y 1%");
}

TEST(StatusLine, ShowsSharesWithOneDecimalAtMostNeverRoundedUp) {
  // Shares are clamped to 0..100 and cut, not rounded, so 99.96 gives 99.9%. 2.3 has no exact
  // binary form and is stored slightly too low; a plain cut of that value would show 2.2%.
  const std::pair<double, const char*> cases[] = {
      {42, "42%"},    {99.5, "99.5%"}, {99.96, "99.9%"}, {99.99999, "99.9%"}, {12.25, "12.2%"},
      {0.3, "0.3%"},  {0.04, "0%"},    {100, "100%"},    {1e300, "100%"},     {-5, "0%"},
      {-1e300, "0%"}, {1e-300, "0%"},  {2.3, "2.3%"},    {57.1, "57.1%"},     {100.01, "100%"},
  };
  for (const auto& [share, text] : cases) {
    nlohmann::json update = {
        {"rate_limits", {{"five_hour", {{"used_percentage", share}, {"resets_at", 1767225600}}}}}};
    EXPECT_EQ(readStatusLine(update).text, std::string("5h ") + text) << share;
  }
}

struct IsoCase {
  const char* text;
  std::optional<long long> seconds;
};

TEST(StatusLine, ReadsIsoTimes) {
  // Offsets are taken off to reach UTC: 05:30 at +05:30 is midnight, and 19:00 at -0500 is
  // midnight of the next day. A time without a zone counts as UTC, and fractions of a second are
  // dropped. The value -1 is a real instant, so failure has to be nullopt.
  const IsoCase cases[] = {
      {"2026-01-01T00:00:00Z", 1767225600},
      {"2026-01-01T00:00:00", 1767225600},
      {"2026-01-01 00:00:00z", 1767225600},
      {"2026-01-01T00:00Z", 1767225600},
      {"2026-01-01T05:30:00.999+05:30", 1767225600},
      {"2025-12-31T19:00:00-0500", 1767225600},
      {"2024-02-29T12:00:00Z", 1709208000},
      {"1969-12-31T23:59:59Z", -1},
      {"2025-02-29T12:00:00Z", std::nullopt},
      {"2026-13-01T00:00:00Z", std::nullopt},
      {"2026-01-01T24:00:00Z", std::nullopt},
      {"2026-01-01T00:00:00+5", std::nullopt},
      {"2026-01-01T00:00:00Zjunk", std::nullopt},
      {"2026-01-01T00:00:00.Z", std::nullopt},
      {"2026-01-01", std::nullopt},
      {"", std::nullopt},
  };
  for (const IsoCase& c : cases)
    EXPECT_EQ(parseIsoInstant(c.text), c.seconds) << c.text;
}

}  // namespace
}  // namespace pimsel
