#pragma once

#include <string>
#include <vector>

#include "platform/Accessibility.h"

namespace pimsel {

// The dump does not go deeper than this below its root...
inline constexpr int composerDumpMaxDepth = 13;
// ...and stops at this many lines, so a failed search logs a bounded picture.
inline constexpr std::size_t composerDumpMaxLines = 150;
// Labels in the dump are cut to this many characters: the log is a diagnostic, not a copy of
// what the user wrote.
inline constexpr std::size_t composerDumpLabelCharacters = 60;

// A compact outline of the assistant's elements around its focused element (the message box),
// one line per element, for the log when no dictation button was found.
std::vector<std::string> composerDump(Accessibility& accessibility, const AxElement& application);

}  // namespace pimsel
