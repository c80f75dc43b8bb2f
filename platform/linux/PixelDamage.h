#pragma once

#include <cstdint>
#include <optional>

#include "platform/linux/WindowPlacement.h"

namespace pimsel {

// The smallest rectangle holding every pixel that differs between two pictures of
// `width` × `height` 32-bit pixels, rows `stride` bytes apart; none when they are the same.
// A surface sends the compositor only that part anew.
std::optional<ScreenRect> changedRect(const std::uint8_t* before, const std::uint8_t* after,
                                      int width, int height, int stride);

}  // namespace pimsel
