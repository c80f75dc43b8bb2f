#include "clips/Repertoire.h"

namespace pimsel {

// FIXME: not drawn yet.
void addArmchairClips(ClipLibrary&) {}

}  // namespace pimsel
