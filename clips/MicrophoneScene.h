#pragma once

#include "clips/Clip.h"
#include "platform/Random.h"
#include "render/Grid.h"

namespace pimsel {

// The pet in side view holding a boom microphone up while the assistant listens.

// The grey and white wind cover of the microphone, 3 × 5.
const Grid& fuzzyMic();

// One picture of the microphone scene.
struct Boom {
  int tipRow = 4;           // row of the microphone's top
  int sway = 0;             // columns the microphone leans right
  bool headphones = false;  // the band over the head and the ear cup
  int ripple = 0;           // sound ripples under the microphone: 0 none, 1 or 2 a pattern
  bool shut = false;        // eyes closed
};

// The side-view figure holding the pole with the microphone at its tip. Cells past any edge
// of the canvas are skipped.
Grid boom(const Boom& scene);

// One loop of listening: the ripples pulse, the microphone nods, and half the time the pet
// blinks. New images at every call.
Clip listeningChunk(Random& random);

}  // namespace pimsel
