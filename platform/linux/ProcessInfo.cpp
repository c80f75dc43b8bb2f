#include "platform/linux/ProcessInfo.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>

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
  if (error != std::errc() || stop != end || stop == text || value < 1) return std::nullopt;
  return static_cast<pid_t>(value);
}

}  // namespace pimsel
