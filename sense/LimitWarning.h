#pragma once

#include <optional>

namespace pimsel {

// The warning level of a used percentage: 99 from 99 %, 90 from 90 %, else 0.
inline int warningLevel(double used) {
  if (used >= 99) return 99;
  if (used >= 90) return 90;
  return 0;
}

// The level to record and warn about when a window's usage is at `level` and `shown` is the
// highest level already shown in that window: none unless the level rises, so each warning
// shows at most once per window and the 90 one never follows the 99 one.
inline std::optional<int> risenWarningLevel(std::optional<int> shown, int level) {
  if (shown ? *shown >= level : level == 0) return std::nullopt;
  return level;
}

}  // namespace pimsel
