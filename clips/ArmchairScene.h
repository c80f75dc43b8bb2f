#pragma once

#include "clips/Clip.h"
#include "clips/ClipLibrary.h"
#include "platform/Random.h"
#include "render/Grid.h"

namespace pimsel {

// What the seated figure's front hand does.
enum class Hand { none, holding, munching };

// The seated figure and what it has with it. lift raises the figure (and the bucket on its
// lap) by whole rows; remote 1 shows the remote held out, 2 and 3 its signal spreading.
struct Seated {
  bool popcorn = false;     // the bucket on the lap
  Hand hand = Hand::none;   // holding dips into the bucket, munching is raised to the mouth
  bool shut = false;        // eyes closed
  int lift = 0;             // -2 to 21
  bool bucketDown = false;  // the bucket on the floor beside the chair
  int remote = 0;           // 0 to 3
};

// The figure side-on in the armchair, two rows up on the seat, with what `state` asks for.
Grid seated(const Seated& state);

// A puff of smoke out of which the armchair forms and into which it dissolves: eight circles
// when big, five otherwise, lit from the upper left.
Grid smoke(bool big);

// The popcorn bucket, 6 × 6: cream on top of a red-and-white striped tub.
const Grid& bucket();

// One loop of watching: sitting for a random wait from waitLow to waitHigh seconds (both
// possible), half the time a blink, then the munch clip. 8 or 10 frames, new images each call.
Clip popcornChunk(const ClipLibrary& library, double waitLow, double waitHigh, Random& random);

}  // namespace pimsel
