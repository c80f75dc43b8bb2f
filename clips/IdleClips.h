#pragma once

#include "clips/ClipLibrary.h"

namespace pimsel {

// The resting image and the idle moves the pet makes while nothing happens: blinking,
// glancing around, waving, cheering, stretching and thinking.
void addIdleMoves(ClipLibrary& library);

// Curling up, sleeping, yawning and waking. Needs the idle moves (waking ends in a double
// blink).
void addSleepClips(ClipLibrary& library);

}  // namespace pimsel
