/*
 * Turns the free text of a limit-hit note into a reset moment in two steps. Reading needs no
 * clock: patterns are tried in turn, and the result holds the kind of answer found with its
 * numbers. Working out the moment then sets that reading against the clock, so a reading can be
 * kept and resolved again later. A pattern that does not match, or whose numbers do not convert,
 * yields none, which hands the text to the next one.
 */
#include "sense/LimitHitNote.h"

#include <charconv>
#include <cstdint>

#include "sense/CaseInsensitivePattern.h"

namespace pimsel {
namespace {

const CaseInsensitivePattern& resetsAtField() {
  static const CaseInsensitivePattern pattern(R"(resets_?at\\?"?\s*:\s*(\d{10}))");
  return pattern;
}

// Both parts are optional, so "resets in a while" matches too, with both groups empty; the caller
// must check for that.
const CaseInsensitivePattern& resetsInPhrase() {
  static const CaseInsensitivePattern pattern(R"(resets?\s+in\s+(?:(\d+)\s*h)?\s*(?:(\d+)\s*m)?)");
  return pattern;
}

// The a or p is required: "resets 5pm" matches with no minutes, "resets at 17:30" does not match.
const CaseInsensitivePattern& resetsAtClockTime() {
  static const CaseInsensitivePattern pattern(
      R"(resets?\s+(?:at\s+)?(\d{1,2})(?::(\d{2}))?\s*([ap])\.?m)");
  return pattern;
}

// A part of a duration: 0 when absent, none when it does not fit 64 bits.
std::optional<double> durationPart(std::string_view digits) {
  if (digits.empty()) return 0.0;
  std::int64_t value = 0;
  const char* end = digits.data() + digits.size();
  const auto [stop, error] = std::from_chars(digits.data(), end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return static_cast<double>(value);
}

std::optional<LimitHitReading> fromResetsAtField(std::string_view text) {
  const auto match = resetsAtField().firstMatch(text);
  if (!match) return std::nullopt;
  std::int64_t seconds = 0;
  const std::string_view digits = (*match)[1];
  const auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), seconds);
  if (error != std::errc() || stop != digits.data() + digits.size()) return std::nullopt;
  return LimitHitReading{.kind = LimitHitReading::Kind::moment,
                         .moment = static_cast<Instant>(seconds)};
}

std::optional<LimitHitReading> fromResetsInPhrase(std::string_view text) {
  const auto match = resetsInPhrase().firstMatch(text);
  if (!match || ((*match)[1].empty() && (*match)[2].empty())) return std::nullopt;
  // A number of hours too long for 64 bits tells no usable moment.
  const auto hours = durationPart((*match)[1]);
  const auto minutes = durationPart((*match)[2]);
  if (!hours || !minutes) return std::nullopt;
  // "1h 30m" gives 3600 + 1800 = 5400 seconds; "45m" gives 2700, the absent hours counting as 0.
  return LimitHitReading{.kind = LimitHitReading::Kind::delay,
                         .delay = *hours * 3600 + *minutes * 60};
}

std::optional<LimitHitReading> fromClockTime(std::string_view text) {
  const auto match = resetsAtClockTime().firstMatch(text);
  if (!match) return std::nullopt;
  const std::optional<int> hour = decimalInt((*match)[1]);
  if (!hour) return std::nullopt;
  // The remainder below turns 12 into 0 before the afternoon's 12 is added: 12 am gives 0, 12 pm
  // gives 12 and 5 pm gives 17.
  const bool afternoon = (*match)[3] == "p" || (*match)[3] == "P";
  LimitHitReading reading{.kind = LimitHitReading::Kind::clockTime,
                          .hour = *hour % 12 + (afternoon ? 12 : 0)};
  if (!(*match)[2].empty()) reading.minute = decimalInt((*match)[2]).value_or(0);
  return reading;
}

std::optional<Instant> nextClockTime(const LimitHitReading& reading, const Clock& clock) {
  const Instant now = clock.now();
  const LocalTime today = clock.localTime(now);
  LocalTime reset{today.year, today.month, today.day, reading.hour, reading.minute, 0};
  std::optional<Instant> moment = clock.instantOf(reset);
  // A time equal to now counts as passed: asked at exactly 17:30:00, "5:30 p.m." means tomorrow.
  if (moment && *moment <= now) {
    ++reset.day;  // the calendar carries a day past the month's end into the next month
    moment = clock.instantOf(reset);
  }
  return moment;
}

}  // namespace

LimitHitReading readLimitHitNote(std::string_view text) {
  if (auto reading = fromResetsAtField(text)) return *reading;
  if (auto reading = fromResetsInPhrase(text)) return *reading;
  if (auto reading = fromClockTime(text)) return *reading;
  return {};
}

// A delay counts from this call, not from when the note was read, so the same reading resolved a
// minute later gives a moment a minute later.
std::optional<Instant> resetTimeOf(const LimitHitReading& reading, const Clock& clock) {
  switch (reading.kind) {
    case LimitHitReading::Kind::moment:
      return reading.moment;
    case LimitHitReading::Kind::delay:
      return clock.now() + reading.delay;
    case LimitHitReading::Kind::clockTime:
      return nextClockTime(reading, clock);
    case LimitHitReading::Kind::nothing:
      break;
  }
  return std::nullopt;
}

std::optional<Instant> resetTimeFromNote(std::string_view text, const Clock& clock) {
  return resetTimeOf(readLimitHitNote(text), clock);
}

}  // namespace pimsel
