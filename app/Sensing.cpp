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

bool AppDelegate::isBirthdayToday() const {
  if (!birthday) return false;
  const CalendarDate today = m_services.clock.today();
  return today.month == birthday->month && today.day == birthday->day;
}

// FIXME: the probes below report "nothing happening" until the Linux sources are wired.
std::set<std::int64_t> AppDelegate::videoLocks() {
  return {};
}
bool AppDelegate::claudeIsListening() {
  return false;
}
void AppDelegate::updateVideo(const std::set<std::int64_t>&) {}
void AppDelegate::updateCall() {}
bool AppDelegate::somethingIsDownloading() {
  return false;
}
void AppDelegate::updateMusic() {}
void AppDelegate::checkBirthday() {}
void AppDelegate::checkLimits() {}
void AppDelegate::checkBattery() {}

}  // namespace pimsel
