#pragma once

#include "clips/Clip.h"
#include "platform/Random.h"

namespace pimsel {

// Standing quietly with a lit candle for a random while, then a blink, a glance, a yawn or a
// drowsy moment. The flame flickers through its three phases on every frame. New images at
// every call.
Clip candleIdle(Random& random);

}  // namespace pimsel
