#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

// Xlib's Display, declared here so that this header does not pull Xlib's macros into its users.
struct _XDisplay;

namespace pimsel {

// An X11 window of another program.
using WindowId = unsigned long;

// One connection to the X server, and the process behind it.
struct XClientProcess {
  unsigned long resourceBase;  // every id the client creates lies within base and mask
  unsigned long resourceMask;
  int pid;
};

// The top-level windows of every program, as an EWMH window manager lists and drives them. The
// display is opened on first use, so a machine without X only ever answers "no windows".
// Windows may vanish between two calls; every call then answers as for a window that never was.
// A server that goes away does not end the process: calls answer "no windows" until a server
// is back.
class EwmhWindows {
 public:
  EwmhWindows() = default;
  EwmhWindows(const EwmhWindows&) = delete;
  EwmhWindows& operator=(const EwmhWindows&) = delete;
  ~EwmhWindows();

  // The managed windows in the order they were mapped, and from bottom to top.
  std::vector<WindowId> clientList();
  std::vector<WindowId> stackingOrder();
  std::optional<WindowId> activeWindow();

  // The process that owns `window`: what the X server knows of the client, else what the
  // window says of itself.
  std::optional<int> processOf(WindowId window);
  // What the window says of its process (_NET_WM_PID) alone.
  std::optional<int> claimedProcessOf(WindowId window);
  // Every local client of the X server with its process, in two round trips (none when the
  // server lacks the X-Resource extension). Telling the owners of many windows apart this
  // way costs far less than asking processOf() of each.
  std::vector<XClientProcess> clientProcesses();
  // WM_CLASS: the instance and the class name.
  std::vector<std::string> classOf(WindowId window);
  std::string titleOf(WindowId window);

  bool isMinimised(WindowId window);
  void minimise(WindowId window);
  // Restores the window if it is minimised, raises and focuses it.
  void activate(WindowId window);
  // Activates a managed window the way the user's own pager would: switches to its desktop
  // first, then activates it with the X server's current time. False when the window is no
  // longer managed (closed, or never was).
  bool bringForward(WindowId window);

  // The managed window that holds `window` (itself, or the top-level window it lies in, as a
  // terminal's text area lies in the terminal's window); none when there is none.
  std::optional<WindowId> managedWindowHolding(WindowId window);

 private:
  _XDisplay* display();
  void closeDisplay();
  std::vector<unsigned long> cardinals(WindowId window, const char* property, unsigned long type);
  std::optional<int> serverSideProcess(WindowId window);
  // The X server's time now, for requests that must say when the user acted.
  unsigned long serverTime();
  void sendToRoot(WindowId window, const char* message, std::vector<long> data);

  _XDisplay* m_display = nullptr;
  bool m_hasXRes = false;
  std::atomic<bool> m_lost = false;  // set by Xlib when the server has gone
  WindowId m_timeWindow = 0;         // an unmapped window of ours whose property changes tell time
  std::optional<std::chrono::steady_clock::time_point> m_lastAttempt;
};

}  // namespace pimsel
