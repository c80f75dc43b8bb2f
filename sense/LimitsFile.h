#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pimsel {

// One limit of the limits file: its key, the used share in percent and the moment, in
// seconds since 1970, at which its window resets.
struct LimitEntry {
  std::string key;
  double used = 0;
  double resetsAt = 0;
};

// The entries of the limits file, a JSON object of objects whose every value is a number.
// None when the text is not JSON of exactly that shape: the whole file then counts as absent.
// Entries without "used" or "resets_at" are left out, and so are entries whose reset time
// cannot name a window (beyond the range of a 64-bit integer).
std::optional<std::vector<LimitEntry>> parseLimitsFile(std::string_view text);

// The name of one window of a limit: the key, "@" and the reset time as a whole number.
// `resetsAt` must lie within the range of a 64-bit integer, as every parsed entry's does.
std::string limitWindowIdentifier(const LimitEntry& entry);

}  // namespace pimsel
