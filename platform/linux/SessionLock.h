#pragma once

#include <sys/types.h>

#include <filesystem>

namespace pimsel {

// A lock on "pimsel.lock" in $XDG_RUNTIME_DIR, held for the life of the pet so that a second
// pet in the session can tell without a bus. It is a POSIX record lock: the kernel drops it
// when the process ends, however it ends, and tells others which process holds it. Such a
// lock is also dropped when the process closes any descriptor of the file, so nothing else
// in the pet may open it.
class SessionLock {
 public:
  enum class Outcome { taken, heldByAnother, unavailable };

  SessionLock() = default;
  ~SessionLock();
  SessionLock(const SessionLock&) = delete;
  SessionLock& operator=(const SessionLock&) = delete;

  // Takes the lock. `unavailable` means there is no usable runtime folder or lock file here,
  // so nothing can be told either way.
  Outcome take();

  bool held() const { return m_fd >= 0; }

 private:
  int m_fd = -1;
};

// Where the lock lives; empty when $XDG_RUNTIME_DIR is not an absolute path.
std::filesystem::path sessionLockPath();

// The process that holds the lock now, or 0 when none does (or none can be told).
pid_t sessionLockHolder();

}  // namespace pimsel
