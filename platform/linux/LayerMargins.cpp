/*
 * Converts between a top-right margin pair and a remembered place, with right kept in x and top in
 * y, and applies a drag to such a pair.
 */
#include "platform/linux/LayerMargins.h"

#include <algorithm>

namespace pimsel {

LayerMargins layerMarginsFrom(const std::optional<RememberedPlace>& remembered) {
  if (!remembered || remembered->monitor != layerPlaceMonitor) return {};
  return {std::max(remembered->x, 0), std::max(remembered->y, 0)};
}

RememberedPlace rememberedPlaceOf(const LayerMargins& margins) {
  return {layerPlaceMonitor, margins.right, margins.top};
}

LayerMargins dragMargins(const LayerMargins& start, int dx, int dy,
                         const std::optional<ScreenPoint>& limit) {
  // Moving right brings the surface nearer the right edge: a smaller right margin.
  LayerMargins moved{std::max(start.right - dx, 0), std::max(start.top + dy, 0)};
  if (limit) {
    // A negative limit counts as zero, so with limit x -40 the right margin becomes 0.
    moved.right = std::min(moved.right, std::max(limit->x, 0));
    moved.top = std::min(moved.top, std::max(limit->y, 0));
  }
  return moved;
}

}  // namespace pimsel
