/*
 * Reads facts about processes from the proc file system: the executable, the short name and the
 * parent, and by following parents the chain of ancestors. Whatever cannot be read comes back as
 * an empty optional or string, and nothing is kept between calls. Parent lookups take the root of
 * the tree as an argument, while executable and name come from the real `/proc`.
 */
#include "platform/linux/ProcessInfo.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace pimsel {

namespace {

std::optional<std::string> readLink(const char* path) {
  std::array<char, PATH_MAX> buffer{};
  const ssize_t length = ::readlink(path, buffer.data(), buffer.size());
  // A full buffer may mean a cut path: better none than a wrong one.
  if (length < 1 || static_cast<std::size_t>(length) >= buffer.size()) return std::nullopt;
  return std::string(buffer.data(), static_cast<std::size_t>(length));
}

}  // namespace

std::optional<std::string> executablePathOf(pid_t pid) {
  if (pid < 1) return std::nullopt;
  std::array<char, 32> link{};
  std::snprintf(link.data(), link.size(), "/proc/%d/exe", static_cast<int>(pid));
  return readLink(link.data());
}

std::string processNameOf(pid_t pid) {
  if (pid < 1) return {};
  std::array<char, 32> path{};
  std::snprintf(path.data(), path.size(), "/proc/%d/comm", static_cast<int>(pid));
  const int fd = ::open(path.data(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::array<char, 32> name{};
  const ssize_t length = ::read(fd, name.data(), name.size() - 1);
  ::close(fd);
  if (length < 1) return {};
  std::string result(name.data(), static_cast<std::size_t>(length));
  // The kernel ends the name with a line feed that is not part of it.
  if (!result.empty() && result.back() == '\n') result.pop_back();
  return result;
}

std::string ownExecutablePath() {
  return readLink("/proc/self/exe").value_or(std::string());
}

std::optional<pid_t> parseProcessId(const char* text) {
  if (!text) return std::nullopt;
  const char* end = text + std::strlen(text);
  int value = 0;
  const auto [stop, error] = std::from_chars(text, end, value);
  // The whole text must be the number: "12a" parses as 12 but stops at the `a`, and a value too
  // large for an int sets the error.
  if (error != std::errc() || stop != end || stop == text || value < 1) return std::nullopt;
  return static_cast<pid_t>(value);
}

namespace {
// Process trees are shallow; this only stops a made-up /proc from looping.
constexpr std::size_t maxLineage = 64;
}  // namespace

std::optional<pid_t> parentProcessOf(pid_t pid, std::string_view procRoot) {
  std::ifstream file(std::string(procRoot) + "/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!file || !std::getline(file, stat)) return std::nullopt;
  // "PID (COMMAND) STATE PPID ...": the command may hold anything, so read after its last ')'.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  // For `7 (a) b) S 3 0` this leaves ` S 3 0`; dropping the blank and the state gives `3 0`, and
  // parsing stops at the next blank with 3.
  std::string_view rest = std::string_view(stat).substr(close + 1);
  const std::size_t stateEnd = rest.find_first_not_of(' ');
  if (stateEnd == std::string_view::npos) return std::nullopt;
  rest.remove_prefix(stateEnd);
  const std::size_t space = rest.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  rest.remove_prefix(space + 1);
  int parent = 0;
  const auto [stop, error] = std::from_chars(rest.data(), rest.data() + rest.size(), parent);
  // Zero is accepted, as the kernel gives it for a process without a visible parent; it ends the
  // walk in `processLineage`.
  if (error != std::errc() || parent < 0) return std::nullopt;
  return static_cast<pid_t>(parent);
}

std::vector<pid_t> processLineage(pid_t pid, std::string_view procRoot) {
  std::vector<pid_t> lineage;
  while (pid > 1 && lineage.size() < maxLineage) {
    // Added before its parent is looked up, so a process whose parent cannot be read is still the
    // last entry.
    lineage.push_back(pid);
    const std::optional<pid_t> parent = parentProcessOf(pid, procRoot);
    if (!parent) break;
    pid = *parent;
  }
  return lineage;
}

}  // namespace pimsel
