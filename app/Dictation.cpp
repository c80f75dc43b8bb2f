#include "app/AppDelegate.h"

namespace pimsel {

void AppDelegate::startDictation(int /*tries*/) {
  // FIXME: find and press the assistant's dictation button.
}

}  // namespace pimsel
