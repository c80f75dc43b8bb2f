#include "app/AppDelegate.h"

namespace pimsel {

void AppDelegate::next() {
  // FIXME: the behaviour scheduler. Until it exists the pet rests after each clip.
}

void AppDelegate::tapped() {
  // FIXME: single and double taps (show or hide the assistant, dictation).
}

}  // namespace pimsel
