#pragma once

#include <vector>

#include "clips/Clip.h"
#include "render/Image.h"

namespace pimsel {

// Every constant image and clip of the pet, built once at start-up and never changed. The
// process entry builds it and hands it on by const reference.
struct ClipLibrary {
  // The resting figure, shown whenever a clip has ended.
  ImageRef restImage;

  // Idle moves.
  Clip blink;
  Clip doubleBlink;
  Clip lookAround;
  Clip wave;
  Clip cheer;
  Clip stretch;
  Clip think;

  // The hand-drawn laptop frames, in the order of officialFrames().
  std::vector<ImageRef> officialImages;

  // Dozing off, sleeping and waking.
  Clip curlUp;
  Clip curledSnooze;
  Clip yawn;
  Clip snooze;
  Clip wake;
};

// Draws every constant image and clip. Clips are built in an order in which each finds the
// clips and registered heads it depends on already in place.
ClipLibrary buildClipLibrary();

}  // namespace pimsel
