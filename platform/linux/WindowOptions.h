#pragma once

#include <filesystem>
#include <optional>

namespace pimsel {

// How the pet's window looks: shaped to the pet's own pixels, or the whole black rectangle.
enum class WindowOutline { shaped, boxed };

struct WindowOptions {
  // Window pixels per cell; none follows the display's DPI.
  std::optional<int> scale;
  WindowOutline outline = WindowOutline::shaped;
  // Where the place the user dragged the window to is kept; empty keeps it nowhere.
  std::filesystem::path placeFile;
};

// The scale at 96 DPI, the X default; other densities scale it in proportion.
inline constexpr int standardWindowScale = 4;
inline constexpr double standardDpi = 96;
// The largest scale the DPI may choose: a window of about 1100 × 740 pixels.
inline constexpr int largestDpiScale = 32;

// The scale for a display of `dpi` dots per inch (Xft.dpi), rounded to the nearest whole
// scale; the standard scale when the display does not say or says nonsense.
int windowScaleForDpi(std::optional<double> dpi);

}  // namespace pimsel
