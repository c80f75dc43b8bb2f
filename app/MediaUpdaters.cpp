#include "app/AppDelegate.h"

namespace pimsel {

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
void AppDelegate::checkBattery() {}

}  // namespace pimsel
