#include "platform/linux/SessionWindowFinder.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/linux/EwmhWindows.h"
#include "platform/linux/ProcessInfo.h"

namespace pimsel {
namespace {

// Xlib's answer to a lost server is to end the process, which would also lose the signal the
// hook is about to send. The lookup thread parks instead; the caller's wait ends at its bound.
[[noreturn]] int parkOnLostServer(Display*) {
  for (;;)
    ::pause();
}

}  // namespace

std::optional<std::uint64_t> parseWindowId(std::string_view text) {
  std::uint64_t value = 0;
  const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // X11 ids have 29 bits; 0 is None.
  if (error != std::errc() || stop != text.data() + text.size() || text.empty() || value == 0 ||
      value > 0x1fffffff)
    return std::nullopt;
  return value;
}

std::optional<std::uint64_t> sessionWindowIn(EwmhWindows& windows,
                                             std::optional<std::uint64_t> claimed,
                                             const std::vector<pid_t>& lineage) {
  // WINDOWID is inherited and may name a window long closed, or an outer terminal's: it
  // counts only while it lies in a window the window manager manages.
  if (claimed) {
    if (const std::optional<WindowId> managed = windows.managedWindowHolding(*claimed))
      return *managed;
  }
  const std::vector<WindowId> managed = windows.clientList();
  if (managed.empty()) return std::nullopt;
  std::map<int, WindowId> owners;
  const std::vector<XClientProcess> clients = windows.clientProcesses();
  for (WindowId window : managed) {
    std::optional<int> pid;
    for (const XClientProcess& client : clients) {
      if ((window & ~client.resourceMask) == client.resourceBase) pid = client.pid;
    }
    // A client the server knows no process of (a remote one, or a server without
    // X-Resource): what the window says of itself.
    if (!pid) pid = windows.claimedProcessOf(window);
    if (pid) owners.emplace(*pid, window);
  }
  for (pid_t pid : lineage) {
    if (const auto found = owners.find(pid); found != owners.end()) return found->second;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> findSessionWindow(std::chrono::milliseconds bound) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return std::nullopt;
  const char* windowId = std::getenv("WINDOWID");
  const std::optional<std::uint64_t> claimed =
      windowId ? parseWindowId(windowId) : std::optional<std::uint64_t>();
  // This process never has a window of its own; its parent is where the search starts.
  std::vector<pid_t> lineage = processLineage(::getppid());

  struct Search {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::optional<std::uint64_t> window;
  };
  auto search = std::make_shared<Search>();
  XSetIOErrorHandler(parkOnLostServer);
  std::thread([search, claimed, lineage = std::move(lineage)] {
    std::optional<std::uint64_t> window;
    {
      EwmhWindows windows;
      window = sessionWindowIn(windows, claimed, lineage);
    }
    const std::lock_guard lock(search->mutex);
    search->window = window;
    search->done = true;
    search->finished.notify_all();
  }).detach();
  std::unique_lock lock(search->mutex);
  if (!search->finished.wait_for(lock, bound, [&] { return search->done; })) return std::nullopt;
  return search->window;
}

}  // namespace pimsel
