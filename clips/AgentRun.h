#pragma once

#include <array>

#include "clips/Clip.h"
#include "render/Grid.h"
#include "render/Image.h"

namespace pimsel {

// The two steps of a miniature pet's run, 7 × 4 cells each.
const std::array<Grid, 2>& miniRun();

// Three miniature pets running out of the figure in `over` (out true) or back into it (out
// false), drawn over that picture: 14 new frames of 0.08 s. Works with any canvas-sized image.
Clip minisRun(const ImageRef& over, bool out);

}  // namespace pimsel
