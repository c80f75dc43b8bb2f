#include "sense/UntrustedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "sense/Utf8.h"

namespace pimsel {

std::optional<std::string> readUntrustedFileAt(int folder, const char* name) {
  // Links are followed (notes often live in a dotfiles folder), but only to a regular file:
  // looking first keeps a device behind a link from ever being opened.
  struct stat target {};
  if (::fstatat(folder, name, &target, 0) != 0 || !S_ISREG(target.st_mode)) return std::nullopt;
  // Non-blocking so that a FIFO swapped in after the look opens at once instead of waiting
  // for a writer; the look is repeated on what was opened.
  const int fd = ::openat(folder, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> bytes;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 &&
      static_cast<std::size_t>(info.st_size) <= untrustedFileLimit) {
    // The file may grow while it is read: keep reading, one byte past the limit at most.
    std::string buffer(static_cast<std::size_t>(info.st_size) + 1, '\0');
    std::size_t filled = 0;
    bool failed = false;
    for (;;) {
      if (filled == buffer.size()) {
        if (buffer.size() > untrustedFileLimit) break;
        buffer.resize(std::min(buffer.size() * 2, untrustedFileLimit + 1));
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
    if (!failed && filled <= untrustedFileLimit) {
      buffer.resize(filled);
      bytes = std::move(buffer);
    }
  }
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

}  // namespace pimsel
