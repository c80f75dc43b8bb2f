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

}  // namespace pimsel
