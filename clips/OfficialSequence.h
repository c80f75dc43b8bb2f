#pragma once

#include <array>
#include <span>
#include <vector>

#include "clips/Clip.h"
#include "render/Image.h"

namespace pimsel {

// The time unit of the hand-drawn laptop animation.
inline constexpr double tick = 1.0 / 12;

// One step of the laptop animation: which official frame to show and for how many ticks.
struct SequenceEntry {
  int frame = 0;
  int ticks = 0;
  bool operator==(const SequenceEntry&) const = default;
};

// Taking out the laptop, typing, and putting it away again.
// clang-format off
inline constexpr std::array<SequenceEntry, 36> officialSequence{{
    // Reaching behind, lifting the laptop out and setting it down.
    {0, 4}, {1, 1}, {2, 1}, {1, 1}, {2, 2}, {3, 1}, {4, 2}, {5, 1}, {6, 1}, {7, 1}, {8, 1},
    {9, 1},
    // Typing; the typing loop itself is built from frames 10 to 12 directly.
    {10, 1}, {11, 1}, {12, 1},
    {10, 1}, {11, 1}, {12, 1},
    {10, 1}, {11, 1}, {12, 1},
    {10, 1}, {11, 1}, {12, 1},
    {10, 1}, {11, 1}, {12, 1},
    {10, 1},
    // Folding the lid, stowing the laptop and standing up.
    {13, 1}, {14, 1}, {15, 1}, {16, 1}, {17, 2}, {18, 1}, {19, 1}, {0, 2},
}};
// clang-format on

// The entries before the first one that shows `frame`; all of them when none does. The work
// clips are cut where a frame first appears, so the cuts follow any retiming of the table.
std::span<const SequenceEntry> sequenceBefore(int frame);

// The entries from the first one that shows `frame` to the end; none when no entry does.
std::span<const SequenceEntry> sequenceFrom(int frame);

// One frame per entry, in order: the official image numbered `frame`, shown for `ticks` ticks.
// Every frame number must index `officialImages`.
Clip officialClip(std::span<const SequenceEntry> entries,
                  const std::vector<ImageRef>& officialImages);

}  // namespace pimsel
