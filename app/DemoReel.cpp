#include "app/AppDelegate.h"

namespace pimsel {

void AppDelegate::playDemo(bool /*allVariants*/) {
  // FIXME: the demonstration reel needs the whole repertoire; until then it opens with the
  // usual wave.
  play(m_clips.wave, false, [this] { next(); });
}

}  // namespace pimsel
