#include "app/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace pimsel {
namespace {

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Appends to a log that exists. Only a regular file is written: a FIFO, a device or a link
// planted at the path is left alone, and opening never blocks.
enum class AppendResult { written, missing, refused };

AppendResult appendToExisting(const std::filesystem::path& file, std::string_view line) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? AppendResult::missing : AppendResult::refused;
  struct stat info {};
  // A disk that fills up mid-line would leave a torn line that the next entry runs into:
  // such a line is cut off again, so the log holds whole lines only.
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && !writeAll(fd, line))
    static_cast<void>(::ftruncate(fd, info.st_size));
  ::close(fd);
  return AppendResult::written;
}

// Creates the folders the XDG way: private to the user.
bool ensureFolder(const std::filesystem::path& folder) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
  if (errno != ENOENT || folder == folder.parent_path()) return false;
  if (!ensureFolder(folder.parent_path())) return false;
  return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

// Writes the whole first entry to a private temporary file and links it into place, so a
// reader never sees a half-written log and an existing file is never replaced.
void createWithEntry(const std::filesystem::path& file, std::string_view line) {
  if (!ensureFolder(file.parent_path())) return;
  std::string temporary = (file.parent_path() / ".Pimsel.log.XXXXXX").string();
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return;
  const bool complete = ::fchmod(fd, 0600) == 0 && writeAll(fd, line);
  const bool closed = ::close(fd) == 0;
  if (complete && closed && ::link(temporary.c_str(), file.c_str()) != 0 && errno == EEXIST) {
    // Someone created the log in the meantime: append to theirs instead.
    appendToExisting(file, line);
  }
  ::unlink(temporary.c_str());
}

}  // namespace

std::filesystem::path logFilePath() {
  const char* state = std::getenv("XDG_STATE_HOME");
  std::filesystem::path base;
  // The XDG rule: a relative XDG_STATE_HOME is invalid and ignored.
  if (state && state[0] == '/') {
    base = state;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') return {};
    base = std::filesystem::path(home) / ".local" / "state";
  }
  return base / "pimsel" / "Pimsel.log";
}

std::string formatLogEntry(Instant now, std::string_view message) {
  const auto seconds = static_cast<std::time_t>(std::floor(now));
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char stamp[96];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d +0000", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  std::string line = stamp;
  line += ' ';
  line += message;
  line += '\n';
  return line;
}

void appendLogEntry(const std::filesystem::path& file, Instant now, std::string_view message) {
  if (file.empty()) return;
  const std::string line = formatLogEntry(now, message);
  if (appendToExisting(file, line) == AppendResult::missing) createWithEntry(file, line);
}

}  // namespace pimsel
