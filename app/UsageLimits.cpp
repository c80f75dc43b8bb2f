#include "app/AppDelegate.h"

namespace pimsel {

// FIXME: read the limits files.
void AppDelegate::checkLimits() {}

}  // namespace pimsel
