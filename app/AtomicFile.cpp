/*
 * Replaces a file by filling a temporary one beside it and renaming that over the target. A
 * failure before the rename leaves the target as it was, and the temporary file is unlinked.
 */
#include "app/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pimsel {
namespace {

bool writeAll(int fd, std::string_view content) {
  while (!content.empty()) {
    // May take fewer bytes than asked, so the loop goes on with the remainder.
    const ssize_t written = ::write(fd, content.data(), content.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

bool writeFileAtomically(const std::filesystem::path& path, std::string_view content, mode_t mode,
                         std::string& error) {
  std::error_code problem;
  std::filesystem::path target = path;
  if (std::filesystem::is_symlink(path, problem)) {
    target = std::filesystem::canonical(path, problem);
    if (problem) {
      error = "cannot follow the link " + path.string() + ": " + problem.message();
      return false;
    }
  }
  // The same folder keeps the rename within one file system; `mkstemp` overwrites the six X's in
  // place.
  std::string temporary = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX"));
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    error = "cannot create a file next to " + target.string() + ": " + std::strerror(errno);
    return false;
  }
  // `mkstemp` creates the file private to its owner, hence the explicit mode.
  const bool written = ::fchmod(fd, mode) == 0 && writeAll(fd, content) && ::fsync(fd) == 0;
  // Saved now, since `close` may change `errno`.
  const int writeErrno = errno;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || ::rename(temporary.c_str(), target.c_str()) != 0) {
    error = "cannot write " + target.string() + ": " + std::strerror(written ? errno : writeErrno);
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace pimsel
