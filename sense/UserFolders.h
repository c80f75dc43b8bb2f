#pragma once

#include <filesystem>

namespace pimsel {

// The folders where other programs leave what the pet reads. Each is computed afresh from
// the environment on every call, and is empty when it cannot be known: every file under an
// empty folder then counts as unreadable.

// The user's home folder: $HOME, when it is an absolute path.
std::filesystem::path homeFolder();

// The assistant's own folder, ~/.claude.
std::filesystem::path claudeFolder();

// The user's configuration folder: $XDG_CONFIG_HOME, by default ~/.config. A relative
// XDG_CONFIG_HOME is invalid and ignored, as the XDG rule says.
std::filesystem::path configFolder();

// The desktop assistant's settings folder: $XDG_CONFIG_HOME/Claude, by default
// ~/.config/Claude.
std::filesystem::path desktopAssistantFolder();

// The file `name` in `folder`; empty when the folder is unknown, never a relative path.
inline std::filesystem::path fileIn(const std::filesystem::path& folder, const char* name) {
  return folder.empty() ? folder : folder / name;
}

}  // namespace pimsel
