#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace pimsel {

// Files that other programs write are read whole, and only when they are plain files no
// larger than this: a FIFO, a device or a giant file at the path must never stall the pet.
inline constexpr std::size_t untrustedFileLimit = 4 * 1024 * 1024;

// The bytes of the regular file `name` in the open folder `folder` (AT_FDCWD for a path).
// A symbolic link is followed when its final target is a regular file; the checks below
// apply to that target. None when it is missing, unreadable, not a regular file (a FIFO, a
// device, a folder, a dangling link), or larger than `limit` (at most `untrustedFileLimit`).
// Opening never blocks and the file is closed before returning.
std::optional<std::string> readUntrustedFileAt(int folder, const char* name,
                                               std::size_t limit = untrustedFileLimit);

// The bytes of a file already opened (non-blocking) as `fd`, under the same rules; `fd`
// stays open. For callers that open the file themselves to tell why it was refused.
std::optional<std::string> readUntrustedOpenFile(int fd, std::size_t limit = untrustedFileLimit);

std::optional<std::string> readUntrustedFile(const std::filesystem::path& path);

// As `readUntrustedFile`, as UTF-8 text; none when the bytes are not well-formed UTF-8.
// Binary junk is not text: read leniently, it could spell a date or a number by chance.
std::optional<std::string> readUntrustedText(const std::filesystem::path& path);

// What tells one version of a file from the next: a file that is written, replaced or
// touched gets a different stamp.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modifiedNs = 0;
  std::int64_t changedNs = 0;
  bool operator==(const FileStamp&) const = default;
};

// The stamp of whatever is at `path`, without opening it; none when nothing is there.
std::optional<FileStamp> fileStamp(const std::filesystem::path& path);

}  // namespace pimsel
