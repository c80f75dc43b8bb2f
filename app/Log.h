#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/Clock.h"

namespace pimsel {

// The diagnostic log: $XDG_STATE_HOME/pimsel/Pimsel.log, by default
// ~/.local/state/pimsel/Pimsel.log. Computed afresh on every call; empty when neither
// XDG_STATE_HOME nor HOME is usable.
std::filesystem::path logFilePath();

// One entry: the UTC time as "YYYY-MM-DD hh:mm:ss +0000", a blank, the message as it is
// (line feeds included) and a line feed.
std::string formatLogEntry(Instant now, std::string_view message);

// Appends one entry to `file`, creating the file (mode 0600, atomically) and its folder
// (mode 0700) when missing. Every failure is swallowed: logging never disturbs the pet.
void appendLogEntry(const std::filesystem::path& file, Instant now, std::string_view message);

}  // namespace pimsel
