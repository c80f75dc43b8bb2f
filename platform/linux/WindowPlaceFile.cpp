#include "platform/linux/WindowPlaceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace pimsel {
namespace {

// Far more than a well-formed file ever holds.
constexpr std::size_t largestPlaceFile = 4096;

bool ensureFolder(const std::filesystem::path& folder) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
  if (errno != ENOENT || folder == folder.parent_path() || folder.empty()) return false;
  if (!ensureFolder(folder.parent_path())) return false;
  return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

bool writeAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t written = ::write(fd, content.data(), content.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

std::optional<RememberedPlace> readRememberedPlace(const std::filesystem::path& file) {
  // Non-blocking, so that a FIFO planted at the path cannot hold the pet up.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
      std::size_t(info.st_size) <= largestPlaceFile) {
    text.resize(largestPlaceFile + 1);
    std::size_t filled = 0;
    while (filled < text.size()) {
      const ssize_t got = ::read(fd, text.data() + filled, text.size() - filled);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      filled += std::size_t(got);
    }
    text.resize(filled);
  }
  ::close(fd);
  if (text.size() > largestPlaceFile) return std::nullopt;
  return parseRememberedPlace(text);
}

bool writeRememberedPlace(const std::filesystem::path& file, const RememberedPlace& place,
                          std::string& error) {
  const std::filesystem::path folder = file.parent_path();
  if (!ensureFolder(folder)) {
    error = "cannot create the folder " + folder.string();
    return false;
  }
  std::string temporary = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    error = "cannot create a file in " + folder.string() + ": " + std::strerror(errno);
    return false;
  }
  const bool written =
      ::fchmod(fd, 0600) == 0 && writeAll(fd, formatRememberedPlace(place)) && ::fsync(fd) == 0;
  const int writeErrno = errno;
  const bool closed = ::close(fd) == 0;
  // rename() replaces whatever name is at `file`, a symbolic link included, never its target.
  if (!written || !closed || ::rename(temporary.c_str(), file.c_str()) != 0) {
    error = "cannot write " + file.string() + ": " + std::strerror(written ? errno : writeErrno);
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace pimsel
