/*
 * Cuts the laptop sequence where a frame first appears and turns the entries into a timed clip.
 */
#include "clips/OfficialSequence.h"

#include <algorithm>
#include <cassert>
#include <cstddef>

namespace pimsel {

namespace {

// Gives the table's size when no entry matches, which makes the part before the cut the whole
// table and the part after it empty. Frame 10 is first found at index 12, giving 12 entries before
// and 24 from there.
std::size_t firstShowing(int frame) {
  const auto found = std::find_if(officialSequence.begin(), officialSequence.end(),
                                  [frame](const SequenceEntry& e) { return e.frame == frame; });
  return std::size_t(found - officialSequence.begin());
}

}  // namespace

std::span<const SequenceEntry> sequenceBefore(int frame) {
  return std::span(officialSequence).first(firstShowing(frame));
}

std::span<const SequenceEntry> sequenceFrom(int frame) {
  return std::span(officialSequence).subspan(firstShowing(frame));
}

Clip officialClip(std::span<const SequenceEntry> entries,
                  const std::vector<ImageRef>& officialImages) {
  Clip clip;
  clip.reserve(entries.size());
  for (const SequenceEntry& entry : entries) {
    assert(entry.frame >= 0 && std::size_t(entry.frame) < officialImages.size());
    clip.push_back({officialImages[std::size_t(entry.frame)], tick * entry.ticks});
  }
  return clip;
}

}  // namespace pimsel
