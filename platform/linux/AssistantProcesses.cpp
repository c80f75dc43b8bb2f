/*
 * Tells the assistant's processes and windows from all others by matching executable paths against
 * the path markers, with the window class as a second sign for windows. The process search lists
 * /proc afresh on each call, and the window functions put their questions to the EwmhWindows they
 * are handed. Nothing is kept between calls, so an answer holds only for the moment it was given.
 */
#include "platform/linux/AssistantProcesses.h"

#include <dirent.h>

#include <algorithm>
#include <charconv>
#include <set>
#include <string>

#include "platform/linux/AssistantIdentity.h"
#include "platform/linux/ProcessInfo.h"

namespace pimsel {
namespace {

// The window class its builds give the assistant's windows, compared without regard to case.
constexpr std::string_view assistantWindowClass = "claude";

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

std::vector<int> processIds() {
  std::vector<int> ids;
  DIR* proc = ::opendir("/proc");
  if (!proc) return ids;
  while (const dirent* entry = ::readdir(proc)) {
    const std::string_view name = entry->d_name;
    int pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    // The whole name must be a positive number: "1234" passes, while "self" and "12a" are skipped.
    if (error == std::errc() && end == name.data() + name.size() && pid > 0) ids.push_back(pid);
  }
  ::closedir(proc);
  std::sort(ids.begin(), ids.end());
  return ids;
}

bool hasAssistantClass(EwmhWindows& windows, WindowId window) {
  for (const std::string& name : windows.classOf(window)) {
    if (equalsIgnoringCase(name, assistantWindowClass)) return true;
  }
  return false;
}

}  // namespace

bool isAssistantExecutable(std::string_view path) {
  for (std::string_view marker : assistantPathMarkers()) {
    if (path.find(marker) != std::string_view::npos) return true;
  }
  return false;
}

std::optional<int> firstAssistantProcess() {
  std::set<int> assistants;
  for (int pid : processIds()) {
    const std::optional<std::string> path = executablePathOf(pid);
    if (path && isAssistantExecutable(*path)) assistants.insert(pid);
  }
  // Parents are compared only once the set is complete, because ids wrap around and a child can
  // have a lower id than its parent. With 40 (parent 1) and 41 (parent 40) the answer is 40.
  for (int pid : assistants) {
    const std::optional<pid_t> parent = parentProcessOf(pid);
    if (!parent || !assistants.contains(*parent)) return pid;
  }
  return std::nullopt;
}

bool isAssistantWindow(EwmhWindows& windows, WindowId window) {
  if (const std::optional<int> pid = windows.processOf(window)) {
    const std::optional<std::string> path = executablePathOf(*pid);
    if (path && isAssistantExecutable(*path)) return true;
  }
  return hasAssistantClass(windows, window);
}

std::vector<WindowId> applicationWindows(EwmhWindows& windows, int pid) {
  std::vector<WindowId> found;
  for (WindowId window : windows.clientList()) {
    // A window that names no process gives an empty optional, which equals no pid, so its class
    // decides.
    if (windows.processOf(window) == pid || hasAssistantClass(windows, window))
      found.push_back(window);
  }
  return found;
}

}  // namespace pimsel
