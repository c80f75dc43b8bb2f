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

  // Work: the laptop, the book, the surfboard and the big button.
  Clip laptopOut;
  Clip typing;
  Clip typingChunk;
  Clip laptopAway;
  Clip readIn;
  Clip readOut;
  Clip surfIn;
  Clip surfChunk;
  Clip surfOut;
  Clip buttonIn;
  Clip buttonChunk;
  Clip buttonOut;
  Clip passedHop;
  Clip failedShrug;

  // The assistant waits for the user, or asks a question.
  Clip alert;
  Clip questionAlert;

  // Television from the armchair.
  Clip chairIn;
  Clip chairOut;
  Clip munch;
  Clip channelChange;

  // The boom microphone, the phone on the bed, the box, music.
  Clip boomIn;
  Clip boomOut;
  Clip phoneIn;
  Clip phoneChunk;
  Clip phoneOut;
  Clip boxIn;
  Clip boxChunk;
  Clip boxOut;
  Clip musicBob;

  // Signs near a usage limit and the two parties.
  Clip slowSign;
  Clip stopSign;
  Clip resetParty;
  Clip birthdayParty;
};

// Draws every constant image and clip. Clips are built in an order in which each finds the
// clips and registered heads it depends on already in place.
ClipLibrary buildClipLibrary();

}  // namespace pimsel
