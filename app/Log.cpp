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

#include "sense/AtomicFile.h"

namespace pimsel {
namespace {

// Appends to a log that exists. Only a regular file is written: a FIFO, a device or a link
// planted at the path is left alone, and opening never blocks.
enum class AppendResult { written, missing, refused };

AppendResult appendToExisting(const std::filesystem::path& file, std::string_view line) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? AppendResult::missing : AppendResult::refused;
  struct stat info {};
  // A disk that fills up mid-line would leave a torn line that the next entry runs into:
  // such a line is cut off again, so the log holds whole lines only.
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && !writeAllBytes(fd, line))
    static_cast<void>(::ftruncate(fd, info.st_size));
  ::close(fd);
  return AppendResult::written;
}

// Writes the whole first entry to a private file and puts it in place only if none is there
// yet, so a reader never sees a half-written log and an existing file is never replaced.
void createWithEntry(const std::filesystem::path& file, std::string_view line) {
  if (!makePrivateFolder(file.parent_path())) return;
  std::string error;
  // Someone created the log in the meantime: append to theirs instead.
  if (createFileOnce(file, line, 0600, error) == CreateResult::existed)
    appendToExisting(file, line);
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
