#include "clips/Repertoire.h"

namespace pimsel {

// FIXME: not drawn yet.
void addPhoneAndBoxClips(ClipLibrary&) {}

}  // namespace pimsel
