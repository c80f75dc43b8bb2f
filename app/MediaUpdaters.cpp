#include <algorithm>

#include "app/AppDelegate.h"
#include "sense/BatteryRedness.h"
#include "sense/PartialDownloads.h"
#include "sense/SoundFilters.h"
#include "sense/VideoLocks.h"

namespace pimsel {

namespace {

// How long another program must keep the microphone before it counts as a call, and how long
// the call outlives its last tick.
constexpr double callAfter = 3;
constexpr double callLingers = 5;
// The same for sound that counts as music.
constexpr double musicAfter = 6;
constexpr double musicLingers = 8;

}  // namespace

std::set<std::int64_t> AppDelegate::videoLocks() {
  return videoLockIds(m_services.probes.idleInhibitors());
}

bool AppDelegate::claudeIsListening() {
  return claudeIsRecording(m_services.probes);
}

bool AppDelegate::somethingIsDownloading() {
  DeviceProbes& probes = m_services.probes;
  return probes.installerRunning() || holdsPartialDownload(probes.downloadFolderNames());
}

void AppDelegate::checkBattery() {
  // Without a battery the tint stays as it was; the next frame drawn shows a change.
  if (const std::optional<int> percent = m_services.probes.batteryPercent())
    redness = rednessForBattery(*percent);
}

void AppDelegate::updateVideo(const std::set<std::int64_t>& locks) {
  const Instant now = m_services.clock.now();
  if (locks.empty()) {
    if (!videoPlaying) return;
    if (!videoGapSince) videoGapSince = now;
    // The player may drop its lock for a moment between two videos; only a long gap ends it.
    if (now - *videoGapSince > videoGrace) {
      videoPlaying = false;
      videoGapSince.reset();
      videoLocksSeen.clear();
      poke();
    }
    return;
  }
  const bool sharesALock = std::any_of(
      locks.begin(), locks.end(), [this](std::int64_t id) { return videoLocksSeen.contains(id); });
  const bool changed = videoGapSince || (!videoLocksSeen.empty() && !sharesALock);
  videoGapSince.reset();
  videoLocksSeen = locks;
  if (!videoPlaying) {
    videoPlaying = true;
    poke();
  } else if (changed && inChair) {
    channelChangePending = true;
    poke();
  }
}

void AppDelegate::updateCall() {
  const Instant now = m_services.clock.now();
  if (someoneElseHasTheMic(m_services.probes)) {
    lastMicHeard = now;
    if (!micSince) micSince = now;
    if (!onCall && now - *micSince > callAfter) {
      onCall = true;
      poke();
    }
    return;
  }
  // One quiet tick breaks the run: a call must hold the microphone without a pause.
  micSince.reset();
  if (onCall && now - lastMicHeard > callLingers) {
    onCall = false;
    poke();
  }
}

void AppDelegate::updateMusic() {
  const Instant now = m_services.clock.now();
  // A video's or a call's own sound is not music.
  const bool soundCounts = !videoPlaying && !onCall && somethingIsPlayingSound(m_services.probes);
  if (soundCounts) {
    lastSoundHeard = now;
    if (!soundSince) soundSince = now;
    if (!musicPlaying && now - *soundSince > musicAfter) {
      musicPlaying = true;
      poke();
    }
    return;
  }
  soundSince.reset();
  if (musicPlaying && now - lastSoundHeard > musicLingers) {
    musicPlaying = false;
    poke();
  }
}

}  // namespace pimsel
