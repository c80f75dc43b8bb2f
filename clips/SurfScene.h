#pragma once

#include "render/Grid.h"

namespace pimsel {

// The surfing scene, composed from full Grids. bob is 0 or 1: how many rows the board and its
// rider ride up on the swell.

// The sea for wave phase `phase` (any non-negative number); each step moves the crests one
// column to the left.
Grid waves(int phase);

// The board with its red stripe and upturned nose.
Grid surfboard(int bob);

// The side-on figure standing on the board with both arms held out for balance.
Grid surfer(int bob);

// Sea, board and rider, in that order.
Grid surfing(int phase, int bob);

}  // namespace pimsel
