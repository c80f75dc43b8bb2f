#pragma once

#include <sys/types.h>
#include <filesystem>
#include <string>
#include <string_view>

namespace pimsel {

// Makes `folder` and any missing parents the XDG way, private to the user (0700); true when
// it is a folder afterwards.
bool makePrivateFolder(const std::filesystem::path& folder);

// Writes all of `content` to `fd`, retrying short writes; false when a write fails.
bool writeAllBytes(int fd, std::string_view content);

// What happens when the final path is a symbolic link.
enum class LinkAtPath {
  // The file it leads to is replaced and the link stays: the user's own link into a dotfiles
  // folder, say.
  follow,
  // The link itself is replaced by the new file, so a link planted at the path of one of the
  // pet's own files never sends its bytes anywhere else.
  replace,
};

// Replaces the file at `path` with `content` in one step: the bytes go to a new file in the
// same folder, which is synced and then renamed over `path`, so a reader sees either the old
// file or the whole new one. The new file gets `mode`. False with a one-line reason in `error`.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view content, mode_t mode,
                         LinkAtPath link, std::string& error);

enum class CreateResult { created, existed, failed };

// Creates the file at `path` whole with `content` and `mode`, only when nothing (not even a
// dangling link) is at that path yet: an existing file is never replaced.
CreateResult createFileOnce(const std::filesystem::path& path, std::string_view content,
                            mode_t mode, std::string& error);

}  // namespace pimsel
