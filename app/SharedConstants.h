#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace pimsel {

// Identity of the assistant whose work the pet acts out.
inline constexpr std::string_view claudeBundleID = "com.anthropic.claudefordesktop";
// Names the pet's item; kept for the window class and the tray.
inline constexpr std::string_view itemID = "com.pimsel.button";
// Hook signals are named this prefix followed by one of `signalNames`.
inline constexpr std::string_view notifyPrefix = "com.pimsel.";

inline constexpr std::array<std::string_view, 13> signalNames = {
    "working", "done",    "attention", "question", "limit",  "type",      "read",
    "surf",    "command", "passed",    "failed",   "agents", "agentsback"};

// Agent trips queued at most; five out and five back still all play.
inline constexpr std::size_t maxAgentTrips = 10;
// Seconds without user input after which the idle pet falls asleep by day (half at night).
inline constexpr double sleepAfter = 180;
// Seconds after the last work signal after which the assistant no longer counts as working.
inline constexpr double workingTimeout = 300;
// Seconds after an attention signal after which the attention state lapses.
inline constexpr double attentionTimeout = 900;

}  // namespace pimsel
