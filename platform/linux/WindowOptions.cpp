/*
 * Turns a display's density into a whole number of window pixels per cell.
 */
#include "platform/linux/WindowOptions.h"

#include <algorithm>
#include <cmath>

namespace pimsel {

int windowScaleForDpi(std::optional<double> dpi) {
  if (!dpi || !std::isfinite(*dpi) || *dpi <= 0) return standardWindowScale;
  // 144 DPI gives 4 * 144 / 96 = 6.
  const double scale = std::round(standardWindowScale * *dpi / standardDpi);
  // Clamped before the cast, as an oversized double has no defined int value.
  return static_cast<int>(std::clamp(scale, 1.0, double(largestDpiScale)));
}

}  // namespace pimsel
