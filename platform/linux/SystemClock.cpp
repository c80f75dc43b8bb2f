#include "platform/linux/SystemClock.h"

#include <cmath>
#include <ctime>

namespace pimsel {

Instant SystemClock::now() const {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

LocalTime SystemClock::localTime(Instant instant) const {
  const auto seconds = static_cast<std::time_t>(std::floor(instant));
  std::tm tm{};
  if (!localtime_r(&seconds, &tm)) return LocalTime{};
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::optional<Instant> SystemClock::instantOf(const LocalTime& local) const {
  std::tm tm{};
  tm.tm_year = local.year - 1900;
  tm.tm_mon = local.month - 1;
  tm.tm_mday = local.day;
  tm.tm_hour = local.hour;
  tm.tm_min = local.minute;
  tm.tm_sec = local.second;
  tm.tm_isdst = -1;  // let the zone rules decide
  const std::time_t result = mktime(&tm);
  if (result == static_cast<std::time_t>(-1)) return std::nullopt;
  return static_cast<Instant>(result);
}

}  // namespace pimsel
