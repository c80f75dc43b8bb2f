#include "platform/linux/SystemClock.h"

#include <cmath>
#include <ctime>

#include "platform/BrokenDownTime.h"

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
  return localTimeFrom(tm);
}

std::optional<Instant> SystemClock::instantOf(const LocalTime& local) const {
  std::tm tm = brokenDownFrom(local);
  const std::time_t result = mktime(&tm);
  if (result == static_cast<std::time_t>(-1)) return std::nullopt;
  return static_cast<Instant>(result);
}

}  // namespace pimsel
