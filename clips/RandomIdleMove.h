#pragma once

#include "clips/Clip.h"
#include "clips/ClipLibrary.h"
#include "platform/Random.h"

namespace pimsel {

// One of the idle moves, picked at random with fixed weights. Yawning is far more likely at
// night.
Clip randomIdleMove(const ClipLibrary& library, bool night, Random& random);

}  // namespace pimsel
