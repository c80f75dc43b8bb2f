#pragma once

#include "render/Grid.h"

namespace pimsel {

// Full Grids that the scene builders compose.
const Grid& frontGuy();  // the figure facing the viewer
const Grid& sideGuy();   // the figure in side view, without its laptop
const Grid& armchair();  // the empty armchair

}  // namespace pimsel
