#pragma once

#include "platform/Clock.h"

namespace pimsel {

// The real wall clock in the user's time zone (TZ and /etc/localtime, as the C library reads
// them).
class SystemClock : public Clock {
 public:
  Instant now() const override;
  LocalTime localTime(Instant instant) const override;
  std::optional<Instant> instantOf(const LocalTime& local) const override;
};

// Says that the C library's time zone changed (after tzset()), so that no local time worked
// out before is given again.
void noteTimeZoneChanged();

}  // namespace pimsel
