#include "platform/linux/XServerLoss.h"

#include <X11/Xlib.h>

#include <mutex>
#include <set>

namespace pimsel {
namespace {

std::mutex s_mutex;
std::set<Display*> s_survivors;
XIOErrorHandler s_previousIOHandler = nullptr;

bool survives(Display* display) {
  const std::lock_guard lock(s_mutex);
  return s_survivors.contains(display);
}

int onIOError(Display* display) {
  // Returning goes on to the connection's own exit handler, which marks the loss.
  if (survives(display)) return 0;
  return s_previousIOHandler(display);
}

// Returning (instead of ending the process, the default) leaves a connection on which every
// call fails at once.
void onConnectionBroken(Display*, void* lost) {
  static_cast<std::atomic<bool>*>(lost)->store(true);
}

void installIOHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Xlib answers a null handler with its default; asking again yields that default, so
    // other connections keep exactly the behaviour they had.
    s_previousIOHandler = XSetIOErrorHandler(onIOError);
    if (!s_previousIOHandler) {
      XSetIOErrorHandler(nullptr);
      s_previousIOHandler = XSetIOErrorHandler(onIOError);
    }
  });
}

}  // namespace

void surviveServerLoss(Display* display, std::atomic<bool>* lost) {
  installIOHandler();
  {
    const std::lock_guard lock(s_mutex);
    s_survivors.insert(display);
  }
  XSetIOErrorExitHandler(display, onConnectionBroken, lost);
}

void forgetServerLoss(Display* display) {
  const std::lock_guard lock(s_mutex);
  s_survivors.erase(display);
}

}  // namespace pimsel
