#include "clips/Repertoire.h"

namespace pimsel {

// FIXME: not drawn yet.
void addSignsAndParties(ClipLibrary&) {}

}  // namespace pimsel
