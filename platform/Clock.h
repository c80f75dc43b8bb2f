#pragma once

#include <optional>

namespace pimsel {

// A wall-clock instant in seconds since 1970-01-01 00:00:00 UTC.
using Instant = double;

// The stamp of something that never happened: every "more than N seconds ago" test is true
// for it (0001-01-01 UTC).
inline constexpr Instant distantPast = -62135596800.0;

// A moment broken down in the user's calendar and time zone.
struct LocalTime {
  int year = 1970;
  int month = 1;  // 1 to 12
  int day = 1;    // 1 to 31
  int hour = 0;   // 0 to 23
  int minute = 0;
  int second = 0;
  bool operator==(const LocalTime&) const = default;
};

// A day of the user's calendar (year, month 1 to 12, day 1 to 31).
struct CalendarDate {
  int year = 1970;
  int month = 1;
  int day = 1;
  bool operator==(const CalendarDate&) const = default;
};

// The wall clock and the user's local calendar.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual Instant now() const = 0;
  virtual LocalTime localTime(Instant instant) const = 0;
  // The instant of a local date and time; none when the calendar cannot build it.
  virtual std::optional<Instant> instantOf(const LocalTime& local) const = 0;

  int currentHour() const { return localTime(now()).hour; }
  CalendarDate today() const {
    const LocalTime t = localTime(now());
    return CalendarDate{t.year, t.month, t.day};
  }
};

}  // namespace pimsel
