#include "platform/linux/EwmhWindows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>
#include <poll.h>

#include <algorithm>

#include "platform/linux/XServerLoss.h"

namespace pimsel {
namespace {

// A display that cannot be opened is tried again this seldom, since each try may take a while.
constexpr std::chrono::seconds reopenInterval{30};
// Long enough for every window list and name; properties are cut there.
constexpr long propertyLongs = 65536;
// A server answers a property change at once; one that does not is stopped or swamped, and
// the tap goes ahead without its time rather than hold up the pet.
constexpr int serverTimeWaitMs = 200;

// Another program's window may be destroyed at any moment, and Xlib's default answer to the
// resulting error ends the process. While a trap is set, errors are counted instead.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display) : m_display(display) {
    XSync(m_display, False);
    s_errors = 0;
    m_previous = XSetErrorHandler(countError);
  }
  ~ErrorTrap() {
    XSync(m_display, False);
    XSetErrorHandler(m_previous);
  }
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

  bool failed() {
    XSync(m_display, False);
    return s_errors > 0;
  }

 private:
  static int countError(Display*, XErrorEvent*) {
    ++s_errors;
    return 0;
  }

  static inline int s_errors = 0;
  Display* m_display;
  XErrorHandler m_previous;
};

Atom atom(Display* display, const char* name) {
  return XInternAtom(display, name, False);
}

}  // namespace

EwmhWindows::~EwmhWindows() {
  closeDisplay();
}

void EwmhWindows::closeDisplay() {
  if (!m_display) return;
  forgetServerLoss(m_display);
  XCloseDisplay(m_display);  // also destroys the time window
  m_display = nullptr;
  m_timeWindow = 0;
  m_hasXRes = false;
}

_XDisplay* EwmhWindows::display() {
  // A server that went away leaves the pet running, and the connection for a new one.
  if (m_display && m_lost) closeDisplay();
  if (m_display) return m_display;
  const auto now = std::chrono::steady_clock::now();
  if (m_lastAttempt && now - *m_lastAttempt < reopenInterval) return nullptr;
  m_lastAttempt = now;
  m_display = XOpenDisplay(nullptr);
  if (!m_display) return nullptr;
  m_lost = false;
  surviveServerLoss(m_display, &m_lost);
  int eventBase = 0;
  int errorBase = 0;
  m_hasXRes = XResQueryExtension(m_display, &eventBase, &errorBase);
  return m_display;
}

std::vector<unsigned long> EwmhWindows::cardinals(WindowId window, const char* property,
                                                  unsigned long type) {
  std::vector<unsigned long> values;
  Display* d = display();
  if (!d) return values;
  ErrorTrap trap(d);
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(d, window, atom(d, property), 0, propertyLongs, False, type,
                                        &actualType, &format, &count, &remaining, &data);
  // Xlib hands 32-bit items over as longs.
  if (status == Success && data && format == 32 && actualType == type) {
    const auto* items = reinterpret_cast<const unsigned long*>(data);
    values.assign(items, items + count);
  }
  if (data) XFree(data);
  if (trap.failed()) values.clear();
  return values;
}

std::vector<WindowId> EwmhWindows::clientList() {
  Display* d = display();
  if (!d) return {};
  return cardinals(DefaultRootWindow(d), "_NET_CLIENT_LIST", XA_WINDOW);
}

std::vector<WindowId> EwmhWindows::stackingOrder() {
  Display* d = display();
  if (!d) return {};
  return cardinals(DefaultRootWindow(d), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
}

std::optional<WindowId> EwmhWindows::activeWindow() {
  Display* d = display();
  if (!d) return std::nullopt;
  const std::vector<unsigned long> active =
      cardinals(DefaultRootWindow(d), "_NET_ACTIVE_WINDOW", XA_WINDOW);
  if (active.empty() || active[0] == None) return std::nullopt;
  return active[0];
}

std::optional<int> EwmhWindows::serverSideProcess(WindowId window) {
  Display* d = display();
  if (!d || !m_hasXRes) return std::nullopt;
  ErrorTrap trap(d);
  XResClientIdSpec spec{window, XRES_CLIENT_ID_PID_MASK};
  long count = 0;
  XResClientIdValue* values = nullptr;
  std::optional<int> pid;
  if (XResQueryClientIds(d, 1, &spec, &count, &values) == Success) {
    for (long i = 0; i < count; ++i) {
      if (XResGetClientIdType(&values[i]) != XRES_CLIENT_ID_PID) continue;
      const pid_t found = XResGetClientPid(&values[i]);
      if (found > 0) pid = static_cast<int>(found);
    }
    XResClientIdsDestroy(count, values);
  }
  if (trap.failed()) return std::nullopt;
  return pid;
}

std::vector<XClientProcess> EwmhWindows::clientProcesses() {
  Display* d = display();
  if (!d || !m_hasXRes) return {};
  ErrorTrap trap(d);
  std::vector<XClientProcess> found;
  int clientCount = 0;
  XResClient* clients = nullptr;
  // Unlike XResQueryClientIds, this one answers a non-zero Status on success.
  if (!XResQueryClients(d, &clientCount, &clients) || !clients) return {};
  // None asks about every client; the answers name each by its resource base.
  XResClientIdSpec every{None, XRES_CLIENT_ID_PID_MASK};
  long count = 0;
  XResClientIdValue* values = nullptr;
  if (XResQueryClientIds(d, 1, &every, &count, &values) == Success) {
    for (long i = 0; i < count; ++i) {
      if (XResGetClientIdType(&values[i]) != XRES_CLIENT_ID_PID) continue;
      const pid_t pid = XResGetClientPid(&values[i]);
      for (int c = 0; c < clientCount && pid > 0; ++c) {
        if (clients[c].resource_base == values[i].spec.client)
          found.push_back({clients[c].resource_base, clients[c].resource_mask, pid});
      }
    }
    XResClientIdsDestroy(count, values);
  }
  XFree(clients);
  if (trap.failed()) return {};
  return found;
}

std::optional<int> EwmhWindows::processOf(WindowId window) {
  // The server's answer cannot be faked by the client and holds across pid namespaces.
  if (const std::optional<int> pid = serverSideProcess(window)) return pid;
  return claimedProcessOf(window);
}

std::optional<int> EwmhWindows::claimedProcessOf(WindowId window) {
  const std::vector<unsigned long> pid = cardinals(window, "_NET_WM_PID", XA_CARDINAL);
  if (pid.empty() || pid[0] == 0 || pid[0] > 0x7fffffff) return std::nullopt;
  return static_cast<int>(pid[0]);
}

std::vector<std::string> EwmhWindows::classOf(WindowId window) {
  Display* d = display();
  if (!d) return {};
  ErrorTrap trap(d);
  XClassHint hint{};
  std::vector<std::string> names;
  if (XGetClassHint(d, window, &hint)) {
    if (hint.res_name) names.emplace_back(hint.res_name);
    if (hint.res_class) names.emplace_back(hint.res_class);
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
  }
  if (trap.failed()) names.clear();
  return names;
}

std::string EwmhWindows::titleOf(WindowId window) {
  Display* d = display();
  if (!d) return {};
  ErrorTrap trap(d);
  std::string title;
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  const Atom utf8 = atom(d, "UTF8_STRING");
  if (XGetWindowProperty(d, window, atom(d, "_NET_WM_NAME"), 0, propertyLongs, False, utf8,
                         &actualType, &format, &count, &remaining, &data) == Success &&
      data && format == 8 && actualType == utf8) {
    title.assign(reinterpret_cast<const char*>(data), count);
  }
  if (data) XFree(data);
  if (title.empty()) {
    char* name = nullptr;
    if (XFetchName(d, window, &name) && name) title = name;
    if (name) XFree(name);
  }
  if (trap.failed()) title.clear();
  return title;
}

bool EwmhWindows::isMinimised(WindowId window) {
  Display* d = display();
  if (!d) return false;
  const Atom hidden = atom(d, "_NET_WM_STATE_HIDDEN");
  for (unsigned long state : cardinals(window, "_NET_WM_STATE", XA_ATOM)) {
    if (state == hidden) return true;
  }
  // Window managers without EWMH states still keep the ICCCM state.
  const Atom wmState = atom(d, "WM_STATE");
  const std::vector<unsigned long> icccm = cardinals(window, "WM_STATE", wmState);
  return !icccm.empty() && icccm[0] == IconicState;
}

void EwmhWindows::minimise(WindowId window) {
  Display* d = display();
  if (!d) return;
  ErrorTrap trap(d);
  XIconifyWindow(d, window, DefaultScreen(d));
}

void EwmhWindows::sendToRoot(WindowId window, const char* message, std::vector<long> data) {
  Display* d = display();
  if (!d) return;
  ErrorTrap trap(d);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = atom(d, message);
  event.xclient.format = 32;
  for (std::size_t i = 0; i < data.size() && i < 5; ++i)
    event.xclient.data.l[i] = data[i];
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &event);
}

void EwmhWindows::activate(WindowId window) {
  // Source 2 speaks for the user, as a pager or task bar does, so window managers do not
  // treat the request as focus stealing.
  sendToRoot(window, "_NET_ACTIVE_WINDOW", {2, CurrentTime});
}

unsigned long EwmhWindows::serverTime() {
  Display* d = display();
  if (!d) return CurrentTime;
  ErrorTrap trap(d);
  if (!m_timeWindow) {
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    m_timeWindow = XCreateWindow(d, DefaultRootWindow(d), -1, -1, 1, 1, 0, 0, InputOnly,
                                 CopyFromParent, CWEventMask, &attributes);
    // Without the window no notice would ever come: answer "now" instead of waiting for one.
    if (trap.failed()) {
      m_timeWindow = 0;
      return CurrentTime;
    }
  }
  // Appending nothing to a property changes nothing, yet the server reports the change with
  // its time: the ICCCM's way for a client to learn the time without a user event.
  const Atom stamp = atom(d, "PIMSEL_TIMESTAMP");
  XChangeProperty(d, m_timeWindow, stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
  XFlush(d);
  XEvent event{};
  for (;;) {
    if (XCheckWindowEvent(d, m_timeWindow, PropertyChangeMask, &event)) return event.xproperty.time;
    pollfd connection{.fd = ConnectionNumber(d), .events = POLLIN, .revents = 0};
    if (m_lost || ::poll(&connection, 1, serverTimeWaitMs) <= 0) return CurrentTime;
  }
}

bool EwmhWindows::bringForward(WindowId window) {
  Display* d = display();
  if (!d) return false;
  const std::vector<WindowId> clients = clientList();
  if (std::find(clients.begin(), clients.end(), window) == clients.end()) return false;
  const unsigned long now = serverTime();
  const std::vector<unsigned long> desktop = cardinals(window, "_NET_WM_DESKTOP", XA_CARDINAL);
  const std::vector<unsigned long> current =
      cardinals(DefaultRootWindow(d), "_NET_CURRENT_DESKTOP", XA_CARDINAL);
  // 0xFFFFFFFF: on every desktop, so no switch is needed.
  if (!desktop.empty() && desktop[0] != 0xFFFFFFFFUL &&
      (current.empty() || current[0] != desktop[0]))
    sendToRoot(DefaultRootWindow(d), "_NET_CURRENT_DESKTOP",
               {static_cast<long>(desktop[0]), static_cast<long>(now)});
  // Source 2, as in activate(): the tap on the pet is the user's, and the pet never holds
  // the focus itself, so as an application (source 1) it would be refused as a focus thief.
  // A compliant window manager also restores a minimised window on this request.
  sendToRoot(window, "_NET_ACTIVE_WINDOW", {2, static_cast<long>(now), 0});
  ErrorTrap trap(d);
  // The window may have closed meanwhile; the request then simply had no effect.
  XWindowAttributes attributes{};
  return XGetWindowAttributes(d, window, &attributes) && !trap.failed();
}

std::optional<WindowId> EwmhWindows::managedWindowHolding(WindowId window) {
  Display* d = display();
  if (!d || window == None) return std::nullopt;
  const std::vector<WindowId> clients = clientList();
  const WindowId root = DefaultRootWindow(d);
  // Nesting is shallow (text area, toolkit shell, window manager frame); a bound keeps a
  // malformed answer from looping.
  for (int depth = 0; depth < 16 && window != None && window != root; ++depth) {
    if (std::find(clients.begin(), clients.end(), window) != clients.end()) return window;
    ErrorTrap trap(d);
    Window rootReturn = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    const Status found = XQueryTree(d, window, &rootReturn, &parent, &children, &count);
    if (children) XFree(children);
    if (!found || trap.failed()) return std::nullopt;
    window = parent;
  }
  return std::nullopt;
}

}  // namespace pimsel
