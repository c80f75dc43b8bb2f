/*
 * Selects idle inhibitors that look like video playback: streaming clients and locks that leave
 * the display alone drop out first, then the stated reason is searched for telling words.
 */
#include "sense/VideoLocks.h"

#include <algorithm>
#include <array>

#include "sense/AsciiCase.h"

namespace pimsel {

namespace {

constexpr std::array<std::string_view, 6> videoWords = {"video",   "media", "playback",
                                                        "playing", "movie", "mpv"};

}  // namespace

bool reasonSuggestsVideo(std::string_view reason) {
  return std::any_of(videoWords.begin(), videoWords.end(),
                     [&](std::string_view word) { return containsIgnoringCase(reason, word); });
}

bool heldByMoonlight(const IdleInhibitor& inhibitor) {
  // Either name is enough, so a holder with a generic name is still recognised by its process.
  return containsIgnoringCase(inhibitor.holder, "moonlight") ||
         containsIgnoringCase(inhibitor.processName, "moonlight");
}

std::set<std::int64_t> videoLockIds(std::span<const IdleInhibitor> inhibitors) {
  std::set<std::int64_t> ids;
  for (const IdleInhibitor& inhibitor : inhibitors) {
    if (heldByMoonlight(inhibitor) || !inhibitor.keepsDisplayAwake) continue;
    // Inhibitors sharing an id collapse into one entry; no match leaves the set empty.
    if (reasonSuggestsVideo(inhibitor.reason)) ids.insert(inhibitor.id);
  }
  return ids;
}

}  // namespace pimsel
