#include "sense/VideoLocks.h"

#include <algorithm>
#include <array>

namespace pimsel {

namespace {

constexpr std::array<std::string_view, 6> videoWords = {"video",   "media", "playback",
                                                        "playing", "movie", "mpv"};

char lowered(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether `text` contains `word` (given in lower case), ignoring the capitals of `text`.
bool containsIgnoringCase(std::string_view text, std::string_view word) {
  const auto found = std::search(text.begin(), text.end(), word.begin(), word.end(),
                                 [](char a, char b) { return lowered(a) == b; });
  return found != text.end();
}

}  // namespace

bool reasonSuggestsVideo(std::string_view reason) {
  return std::any_of(videoWords.begin(), videoWords.end(),
                     [&](std::string_view word) { return containsIgnoringCase(reason, word); });
}

bool heldByMoonlight(const IdleInhibitor& inhibitor) {
  return containsIgnoringCase(inhibitor.holder, "moonlight") ||
         containsIgnoringCase(inhibitor.processName, "moonlight");
}

std::set<std::int64_t> videoLockIds(std::span<const IdleInhibitor> inhibitors) {
  std::set<std::int64_t> ids;
  for (const IdleInhibitor& inhibitor : inhibitors) {
    if (heldByMoonlight(inhibitor) || !inhibitor.keepsDisplayAwake) continue;
    if (reasonSuggestsVideo(inhibitor.reason)) ids.insert(inhibitor.id);
  }
  return ids;
}

}  // namespace pimsel
