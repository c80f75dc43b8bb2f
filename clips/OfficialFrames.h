#pragma once

#include <vector>

#include "render/Grid.h"

namespace pimsel {

// The twenty hand-drawn frames of the pet taking out its laptop, typing and putting it away,
// numbered 0 to 19. Each is a full Grid of 23 rows of 34 characters using only ".", "X", "S",
// "E" and "L". The table is built on first use and never changes.
const std::vector<Grid>& officialFrames();

}  // namespace pimsel
