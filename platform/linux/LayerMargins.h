#pragma once

#include <optional>

#include "platform/linux/WindowPlacement.h"

namespace pimsel {

// Where a surface anchored to the top-right corner of its output sits: its distances from the
// output's right and top edges. Pure: the compositor does the placing.
struct LayerMargins {
  int right = windowCornerMargin;
  int top = windowCornerMargin;
  bool operator==(const LayerMargins&) const = default;
};

// The place file holds the margins under this name where the window keeps a monitor's name,
// so that each surface takes the other's place for a monitor that is not there.
inline constexpr const char* layerPlaceMonitor = "wayland top-right corner";

// The margins a remembered place asks for: the default corner unless it was the layer
// surface's own, and never past the top or right edge.
LayerMargins layerMarginsFrom(const std::optional<RememberedPlace>& remembered);
RememberedPlace rememberedPlaceOf(const LayerMargins& margins);

// The margins after the pointer has moved by `dx`, `dy` since a drag began at `start`: the
// surface follows the pointer, stopping at the top and right edges. `limit`, when known, is
// the largest margin that keeps the surface on the output (its size minus the surface's).
LayerMargins dragMargins(const LayerMargins& start, int dx, int dy,
                         const std::optional<ScreenPoint>& limit);

}  // namespace pimsel
