#pragma once

#include <optional>

#include "render/Color.h"

namespace pimsel {

// The named colours of the pet. Every one is opaque sRGB.
inline constexpr Color claudeOrange{217.0 / 255, 119.0 / 255, 87.0 / 255};
inline constexpr Color claudeShade{180.0 / 255, 96.0 / 255, 68.0 / 255};
inline constexpr Color silver = grey(0.8);
inline constexpr Color ink = grey(0.92);
inline constexpr Color popcornCream{1.0, 0.93, 0.7};
inline constexpr Color bucketRed{0.86, 0.16, 0.16};
inline constexpr Color chairBlue{0.42, 0.46, 0.84};
inline constexpr Color chairShadow{0.27, 0.3, 0.6};
inline constexpr Color puffGray = grey(0.55);
inline constexpr Color headphoneGray = grey(0.28);
inline constexpr Color partyMagenta{0.93, 0.3, 0.62};
inline constexpr Color hatYellow{1.0, 0.8, 0.1};
inline constexpr Color slowYellow{1.0, 0.72, 0.05};
inline constexpr Color stopRed{0.88, 0.12, 0.14};
inline constexpr Color batteryGreen{0.35, 0.86, 0.4};
inline constexpr Color waveBlue{0.22, 0.52, 0.95};
inline constexpr Color nightNavy{0.24, 0.3, 0.72};
inline constexpr Color bookBrown{0.55, 0.33, 0.18};
inline constexpr Color lowBatteryRed{0.9, 0.13, 0.13};
inline constexpr Color lowBatteryShade{0.62, 0.08, 0.08};
// The desktop's usual pink, used only by the confetti cycle.
inline constexpr Color systemPink{1.0, 0.18, 0.33};

// The colour a Grid character paints, or none for characters that paint nothing
// ("." for an empty cell, "E" for an eye hole, and anything unknown).
std::optional<Color> paletteColor(char ch);

}  // namespace pimsel
