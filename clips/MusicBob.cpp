#include "clips/Repertoire.h"

namespace pimsel {

// FIXME: not drawn yet.
void addMusicBob(ClipLibrary&) {}

}  // namespace pimsel
