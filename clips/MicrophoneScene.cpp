#include "clips/Repertoire.h"

namespace pimsel {

// FIXME: not drawn yet.
void addMicrophoneClips(ClipLibrary&) {}

}  // namespace pimsel
