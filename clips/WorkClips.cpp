#include "clips/Repertoire.h"

namespace pimsel {

// FIXME: not drawn yet.
void addLaptopAndAlertClips(ClipLibrary&) {}

// FIXME: not drawn yet.
void addWorkScenes(ClipLibrary&) {}

}  // namespace pimsel
