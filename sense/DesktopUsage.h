#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace pimsel {

// The desktop assistant's usage history tells no reset times: a fall of more than this many
// points in a limit's used percentage means its window has reset.
inline constexpr double desktopResetFall = 5;

// The used percentage of every limit in the latest sample of the usage history: a JSON
// object whose "samples" is an array of objects, each with an ordering number "t" and a map
// "u" from limit key to percentage. The latest sample has the largest "t" (a missing or
// non-numeric one counts as 0; on a tie the earlier sample wins). None when the text is not
// of that shape, the array is empty, or the latest sample's "u" is not an object of numbers.
std::optional<std::map<std::string, double>> latestDesktopUsage(std::string_view text);

// The warnings of every desktop limit share one window per key, until a reset re-arms them.
inline std::string desktopWindowIdentifier(const std::string& key) {
  return key + "@desktop";
}

}  // namespace pimsel
