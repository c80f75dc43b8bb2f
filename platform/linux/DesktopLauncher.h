#pragma once

#include <optional>
#include <string>

namespace pimsel {

// The assistant's desktop file (its launcher entry), looked up by the ids its builds install it
// under, in the user's and then the system's application folders. None when not installed.
std::optional<std::string> findAssistantDesktopFile();

// Starts the application of a desktop file, with accessibility switched on for it: browser-
// based applications decide at start whether to expose their interface. False, with a
// one-line reason, when it cannot be started.
bool launchDesktopFile(const std::string& path, std::string& error);

}  // namespace pimsel
