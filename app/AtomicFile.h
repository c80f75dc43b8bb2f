#pragma once

#include <sys/types.h>
#include <filesystem>
#include <string>
#include <string_view>

namespace pimsel {

// Replaces the file at `path` with `content` in one step: the bytes go to a new file in the
// same folder, which is synced and then renamed over `path`, so a reader sees either the old
// file or the whole new one. The new file gets `mode`. When `path` is a symbolic link, the
// file it points to is replaced and the link stays. False with a one-line reason in `error`.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view content, mode_t mode,
                         std::string& error);

}  // namespace pimsel
