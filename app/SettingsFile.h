#pragma once

#include <sys/types.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace pimsel {

// The assistant tool's settings file, read before the pet changes it. The file is the user's,
// so it is read with the care of any file another program writes, and every refusal says
// what the file is instead of guessing.
struct SettingsFile {
  enum class State { missing, read, refused };
  State state = State::missing;
  std::string text;     // read: the whole file
  std::string problem;  // refused: what the file is, to follow its path ("is a folder, …")
  // The file to replace when writing back: the path itself, or the regular file a symbolic
  // link at the path leads to.
  std::filesystem::path target;
  mode_t mode = 0600;     // read: its permission bits
  nlink_t linkCount = 1;  // read: how many names (hard links) it has
};

// Reads the settings file at `path`: regular files only (a symbolic link is followed to its
// regular file), opened without blocking, at most `untrustedFileLimit` bytes.
SettingsFile readSettingsFile(const std::filesystem::path& path);

// The settings document in `text`, keys in their order. None with a reason in `problem` (to
// follow the file's path) when it nests too deep, is not valid JSON or repeats a key in one
// object: the tool would keep only one of the repeated values, so writing the file back
// would silently lose the other.
std::optional<nlohmann::ordered_json> parseSettingsText(std::string_view text,
                                                        std::string& problem);

// Why a read settings file must not be replaced, or none when it may be: a read-only file
// stays as its owner made it, and replacing a file with several names would split them.
std::optional<std::string> settingsReplaceProblem(const SettingsFile& file);

}  // namespace pimsel
