#include "app/AppDelegate.h"

namespace pimsel {

// The probe timer's tick, in its fixed order.
void AppDelegate::probeTick() {
  const std::set<std::int64_t> locks = videoLocks();
  const bool nowListening = claudeIsListening();
  if (nowListening != listening) {
    listening = nowListening;
    poke();
  }
  updateVideo(locks);
  updateCall();
  const bool nowDownloading = somethingIsDownloading();
  if (nowDownloading != downloading) {
    downloading = nowDownloading;
    poke();
  }
  updateMusic();
  checkBirthday();
}

}  // namespace pimsel
