#include "clips/FrameMakers.h"
#include "clips/Repertoire.h"

namespace pimsel {

// Bobbing to the beat with a note floating by; a happy look on the fourth beat of each bar.
void addMusicBob(ClipLibrary& library) {
  Clip clip;
  for (int i = 0; i < 16; ++i) {
    const Pose beat{.lift = i % 2 == 1 ? 1.0 : 0.0,
                    .eyes = i % 8 == 4 ? Eyes::happy : Eyes::open,
                    .extra = Extra::note(i)};
    clip.push_back(f(beat, 0.38));
  }
  library.musicBob = clip;
}

}  // namespace pimsel
