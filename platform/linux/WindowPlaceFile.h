#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/linux/WindowPlacement.h"

namespace pimsel {

// The remembered window place in a file of its own, private to the user.

// Nothing when the file is missing, is not a regular file, is a symbolic link, is larger than
// any such file could be or does not read as a place.
std::optional<RememberedPlace> readRememberedPlace(const std::filesystem::path& file);

// Replaces `file` in one step with a new private file (mode 0600), creating its folder (mode
// 0700) when missing. Whatever lies at `file` is replaced, never written through: a symbolic
// link there is not followed. False with a one-line reason in `error`.
bool writeRememberedPlace(const std::filesystem::path& file, const RememberedPlace& place,
                          std::string& error);

}  // namespace pimsel
