/*
 * Picks the clip for each stage of an activity with one switch per stage; clips come back by
 * value, so a caller can extend one without altering the library.
 */
#include "clips/ActivityClips.h"

#include "clips/WorkClips.h"

namespace pimsel {

Clip enterClip(const ClipLibrary& library, Activity activity) {
  switch (activity) {
    case Activity::typing:
      return library.laptopOut;
    case Activity::reading:
      return library.readIn;
    case Activity::surfing:
      return library.surfIn;
    case Activity::command:
      return library.buttonIn;
  }
  // No listed activity gets here; a value outside the enum is treated as typing.
  return library.laptopOut;
}

Clip loopClip(const ClipLibrary& library, Activity activity, Random& random) {
  switch (activity) {
    case Activity::typing:
      return library.typingChunk;
    case Activity::reading:
      // Only this case draws from random; the others leave its sequence where it was.
      return readingChunk(random);
    case Activity::surfing:
      return library.surfChunk;
    case Activity::command:
      return library.buttonChunk;
  }
  return library.typingChunk;
}

Clip exitClip(const ClipLibrary& library, Activity activity) {
  switch (activity) {
    case Activity::typing:
      return library.laptopAway;
    case Activity::reading:
      return library.readOut;
    case Activity::surfing:
      return library.surfOut;
    case Activity::command:
      return library.buttonOut;
  }
  return library.laptopAway;
}

}  // namespace pimsel
