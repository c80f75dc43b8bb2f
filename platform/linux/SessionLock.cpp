#include "platform/linux/SessionLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace pimsel {
namespace {

flock wholeFile(short type) {
  flock region{};
  region.l_type = type;
  region.l_whence = SEEK_SET;
  region.l_start = 0;
  region.l_len = 0;
  return region;
}

}  // namespace

std::filesystem::path sessionLockPath() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || runtime[0] != '/') return {};
  return std::filesystem::path(runtime) / "pimsel.lock";
}

SessionLock::~SessionLock() {
  if (m_fd >= 0) ::close(m_fd);
}

SessionLock::Outcome SessionLock::take() {
  if (m_fd >= 0) return Outcome::taken;
  const std::filesystem::path path = sessionLockPath();
  if (path.empty()) return Outcome::unavailable;
  // Never follows a link: the file is only ever ours, in a folder only we may write to.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) return Outcome::unavailable;
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return Outcome::unavailable;
  }
  flock region = wholeFile(F_WRLCK);
  if (::fcntl(fd, F_SETLK, &region) != 0) {
    const int problem = errno;
    ::close(fd);
    return problem == EAGAIN || problem == EACCES ? Outcome::heldByAnother : Outcome::unavailable;
  }
  m_fd = fd;
  return Outcome::taken;
}

pid_t sessionLockHolder() {
  const std::filesystem::path path = sessionLockPath();
  if (path.empty()) return 0;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return 0;
  flock region = wholeFile(F_WRLCK);
  const bool asked = ::fcntl(fd, F_GETLK, &region) == 0;
  ::close(fd);
  // A holder in another pid namespace shows as 0: it cannot be told apart from none.
  return asked && region.l_type != F_UNLCK && region.l_pid > 0 ? region.l_pid : 0;
}

}  // namespace pimsel
