#include "platform/linux/SystemClock.h"

#include <atomic>
#include <cmath>
#include <ctime>

#include "platform/BrokenDownTime.h"

namespace pimsel {

namespace {

std::atomic<unsigned> zoneGeneration{0};

}  // namespace

void noteTimeZoneChanged() {
  zoneGeneration.fetch_add(1, std::memory_order_relaxed);
}

Instant SystemClock::now() const {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

LocalTime SystemClock::localTime(Instant instant) const {
  const auto seconds = static_cast<std::time_t>(std::floor(instant));
  // Every frame asks (the night cap), a dozen times a second: the C library's conversion,
  // which takes a lock and walks the zone's rules, runs once a second.
  struct Converted {
    std::time_t second = 0;
    unsigned zone = 0;
    bool valid = false;
    LocalTime local;
  };
  thread_local Converted last;
  const unsigned zone = zoneGeneration.load(std::memory_order_relaxed);
  if (last.valid && last.second == seconds && last.zone == zone) return last.local;
  std::tm tm{};
  if (!localtime_r(&seconds, &tm)) return LocalTime{};
  last = Converted{seconds, zone, true, localTimeFrom(tm)};
  return last.local;
}

std::optional<Instant> SystemClock::instantOf(const LocalTime& local) const {
  std::tm tm = brokenDownFrom(local);
  const std::time_t result = mktime(&tm);
  if (result == static_cast<std::time_t>(-1)) return std::nullopt;
  return static_cast<Instant>(result);
}

}  // namespace pimsel
