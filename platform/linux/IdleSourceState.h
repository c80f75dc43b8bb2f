#pragma once

#include <glib.h>

namespace pimsel {

// Whether a desktop service has shown that it can tell the user's idle time.
enum class IdleSourceState { asking, answers, silent };

// Seconds on the monotonic clock, for the idle sources' own bookkeeping.
inline double monotonicSeconds() {
  return static_cast<double>(g_get_monotonic_time()) / G_USEC_PER_SEC;
}

}  // namespace pimsel
