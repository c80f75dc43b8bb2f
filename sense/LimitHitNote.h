#pragma once

#include <optional>
#include <string_view>

#include "platform/Clock.h"

namespace pimsel {

// The moment, in seconds since 1970, at which the limit that was just hit resets, as the
// assistant's limit-hit note tells it. The note is free text; three readings are tried in
// order, each on its first match only:
//  1. a "resets_at" field (also escaped inside a JSON string) with ten digits of seconds;
//  2. "resets in 1h 30m", hours and minutes each optional but not both missing, from now;
//  3. "resets at 5:30 p.m.", the next such clock time in the user's calendar (today, or
//     tomorrow when today's has passed).
// None when no reading gives an answer.
std::optional<Instant> resetTimeFromNote(std::string_view text, const Clock& clock);

// What a note says, before it is set against the clock: a note is read and parsed once per
// version, and the moment worked out anew each time it is asked for.
struct LimitHitReading {
  enum class Kind { nothing, moment, delay, clockTime };
  Kind kind = Kind::nothing;
  Instant moment = 0;  // for `moment`: seconds since 1970
  double delay = 0;    // for `delay`: seconds from now
  int hour = 0;        // for `clockTime`: 0 to 23 (or more, from a bad note: then no moment)
  int minute = 0;
  bool operator==(const LimitHitReading&) const = default;
};

// The first of the three readings above that the note's text gives.
LimitHitReading readLimitHitNote(std::string_view text);

// The moment a reading names, as `resetTimeFromNote` works it out.
std::optional<Instant> resetTimeOf(const LimitHitReading& reading, const Clock& clock);

}  // namespace pimsel
