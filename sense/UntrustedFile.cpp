#include "sense/UntrustedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "sense/Utf8.h"

namespace pimsel {

std::optional<std::string> readUntrustedOpenFile(int fd, std::size_t limit) {
  limit = std::min(limit, untrustedFileLimit);
  std::optional<std::string> bytes;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 &&
      static_cast<std::size_t>(info.st_size) <= limit) {
    // The file may grow while it is read: keep reading, one byte past the limit at most.
    std::string buffer(static_cast<std::size_t>(info.st_size) + 1, '\0');
    std::size_t filled = 0;
    bool failed = false;
    for (;;) {
      if (filled == buffer.size()) {
        if (buffer.size() > limit) break;
        buffer.resize(std::min(buffer.size() * 2, limit + 1));
      }
      const ssize_t got = ::read(fd, buffer.data() + filled, buffer.size() - filled);
      if (got == 0) break;
      if (got < 0) {
        if (errno == EINTR) continue;
        failed = true;
        break;
      }
      filled += static_cast<std::size_t>(got);
    }
    if (!failed && filled <= limit) {
      buffer.resize(filled);
      bytes = std::move(buffer);
    }
  }
  return bytes;
}

std::optional<std::string> readUntrustedFileAt(int folder, const char* name, std::size_t limit) {
  // Links are followed (notes often live in a dotfiles folder), but only to a regular file:
  // looking first keeps a device behind a link from ever being opened.
  struct stat target {};
  if (::fstatat(folder, name, &target, 0) != 0 || !S_ISREG(target.st_mode)) return std::nullopt;
  // Non-blocking so that a FIFO swapped in after the look opens at once instead of waiting
  // for a writer; the look is repeated on what was opened.
  const int fd = ::openat(folder, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> bytes = readUntrustedOpenFile(fd, limit);
  ::close(fd);
  return bytes;
}

std::optional<std::string> readUntrustedFile(const std::filesystem::path& path) {
  if (path.empty()) return std::nullopt;
  return readUntrustedFileAt(AT_FDCWD, path.c_str());
}

std::optional<std::string> readUntrustedText(const std::filesystem::path& path) {
  std::optional<std::string> bytes = readUntrustedFile(path);
  if (!bytes || !isWellFormedUtf8(*bytes)) return std::nullopt;
  return bytes;
}

std::optional<FileStamp> fileStamp(const std::filesystem::path& path) {
  struct stat info {};
  if (path.empty() || ::stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileStamp{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                   static_cast<std::int64_t>(info.st_size),
                   std::int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
                   std::int64_t(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec};
}

}  // namespace pimsel
