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

}  // namespace pimsel
