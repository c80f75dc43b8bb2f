// The limit-hit note: free text of any kind gives a reset moment or none, never a moment
// that is not a number.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "sense/LimitHitNote.h"
#include "sense/Utf8.h"

namespace {

// A fixed moment in a zone an hour east of UTC, so every run reads the same clock.
class FixedClock : public pimsel::Clock {
 public:
  pimsel::Instant now() const override { return 1750000000.5; }
  pimsel::LocalTime localTime(pimsel::Instant instant) const override {
    const auto seconds = static_cast<std::time_t>(std::floor(instant)) + offset;
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
  }
  std::optional<pimsel::Instant> instantOf(const pimsel::LocalTime& local) const override {
    std::tm tm{};
    tm.tm_year = local.year - 1900;
    tm.tm_mon = local.month - 1;
    tm.tm_mday = local.day;
    tm.tm_hour = local.hour;
    tm.tm_min = local.minute;
    tm.tm_sec = local.second;
    return static_cast<pimsel::Instant>(timegm(&tm) - offset);
  }

 private:
  static constexpr std::time_t offset = 3600;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const FixedClock clock;
  const std::string text = pimsel::validUtf8({reinterpret_cast<const char*>(data), size});
  if (const auto reset = pimsel::resetTimeFromNote(text, clock)) {
    FUZZ_CHECK(std::isfinite(*reset));
    FUZZ_CHECK(*reset >= 0);
  }
  return 0;
}
