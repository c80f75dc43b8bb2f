#include "platform/linux/SurfaceChoice.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/linux/NullSurface.h"
#include "platform/linux/TerminalSurface.h"
#include "platform/linux/TraySurface.h"
#include "platform/linux/WindowSurface.h"
#ifdef PIMSEL_HAS_WAYLAND
#include "platform/linux/wayland/WaylandSurface.h"
#endif

namespace pimsel {
namespace {

constexpr std::chrono::milliseconds trayBusTimeout{1000};

std::string noDisplayReason() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return "no X display: DISPLAY is not set";
  return std::string("the X display \"") + display + "\" cannot be opened";
}

// Why the scale asked for cannot be had; empty when it can.
std::string badScaleReason(const WindowOptions& window) {
  if (const auto scale = window.scale;
      scale && (*scale < minWindowScale || *scale > maxWindowScale)) {
    return "the window scale must be a whole number from " + std::to_string(minWindowScale) +
           " to " + std::to_string(maxWindowScale) + ", not " + std::to_string(*scale);
  }
  return {};
}

std::unique_ptr<Surface> makeWindow(Display* display, const WindowOptions& window,
                                    std::string& whyNot) {
  whyNot = badScaleReason(window);
  if (!whyNot.empty()) {
    XCloseDisplay(display);
    return nullptr;
  }
  return std::make_unique<WindowSurface>(display, window);
}

std::unique_ptr<Surface> makeWayland(const WindowOptions& window, std::string& whyNot) {
  whyNot = badScaleReason(window);
  if (!whyNot.empty()) return nullptr;
#ifdef PIMSEL_HAS_WAYLAND
  return WaylandSurface::open(window, whyNot);
#else
  whyNot = "this pimsel was built without Wayland support";
  return nullptr;
#endif
}

bool waylandDisplayNamed() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  return name && *name;
}

std::function<void(const std::string&)> noticeOf(const SurfaceWiring& wiring) {
  if (wiring.notice) return wiring.notice;
  return [](const std::string& line) { std::fprintf(stderr, "pimsel: %s\n", line.c_str()); };
}

// The automatic choice, for when the panel cannot have the pet; a reason it gives is only
// told, since the pet carries on without it.
std::unique_ptr<Surface> makeTrayFallback(const WindowOptions& window,
                                          const std::function<void(const std::string&)>& notice) {
  std::string whyNot;
  std::unique_ptr<Surface> surface = makeSurface(SurfaceKind::automatic, window, whyNot);
  if (!surface) notice(whyNot);
  return surface;
}

// The menu library serves on GLib's shared session-bus connection, so the item lives there
// too. That connection is made without a timeout, so a bounded attempt first shows that the bus
// answers (and that one exists: GLib would otherwise try X11 autolaunch).
ConnectionPtr sharedSessionBus(std::string& error) {
  if (!connectToBus(Bus::session, trayBusTimeout, error)) return nullptr;
  GError* gerror = nullptr;
  GDBusConnection* shared = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &gerror);
  if (!shared) {
    error = "cannot connect to the session bus: " + takeDBusErrorMessage(gerror);
    return nullptr;
  }
  // The pet outlives its bus: the tray then falls back to another surface.
  g_dbus_connection_set_exit_on_close(shared, FALSE);
  return ConnectionPtr(shared);
}

std::unique_ptr<Surface> makeTray(const WindowOptions& window, std::string& whyNot,
                                  const SurfaceWiring& wiring) {
  std::function<void(const std::string&)> notice = noticeOf(wiring);
  std::string busError;
  ConnectionPtr bus = sharedSessionBus(busError);
  if (!bus) {
    notice(busError + "; showing the pet outside the panel");
    return makeSurface(SurfaceKind::automatic, window, whyNot);
  }
  return std::make_unique<TraySurface>(
      std::move(bus), [window, notice] { return makeTrayFallback(window, notice); }, notice,
      wiring.quit);
}

// Why the terminal on standard output cannot show the pet; empty when it can. A dumb
// terminal would print the cursor moves and colours as text.
std::string terminalUnfitReason() {
  if (!isatty(STDOUT_FILENO)) return "standard output is not a terminal";
  const char* term = std::getenv("TERM");
  if (term && std::string_view(term) == "dumb")
    return "the terminal cannot show the pet: TERM is \"dumb\"";
  return {};
}

}  // namespace

std::unique_ptr<Surface> makeSurface(SurfaceKind kind, const WindowOptions& window,
                                     std::string& whyNot, const SurfaceWiring& wiring) {
  whyNot.clear();
  switch (kind) {
    case SurfaceKind::automatic:
      // A compositor without the layer shell (GNOME) leaves the pet to XWayland's window.
      if (waylandDisplayNamed()) {
        if (auto surface = makeWayland(window, whyNot)) return surface;
        if (!badScaleReason(window).empty()) return nullptr;
        whyNot.clear();
      }
      if (Display* display = XOpenDisplay(nullptr)) return makeWindow(display, window, whyNot);
      if (isatty(STDOUT_FILENO)) {
        const std::string unfit = terminalUnfitReason();
        if (unfit.empty()) return std::make_unique<TerminalSurface>(STDIN_FILENO, STDOUT_FILENO);
        std::fprintf(stderr, "pimsel: %s; running without a picture\n", unfit.c_str());
      }
      return std::make_unique<NullSurface>();
    case SurfaceKind::wayland:
      return makeWayland(window, whyNot);
    case SurfaceKind::window:
      if (Display* display = XOpenDisplay(nullptr)) return makeWindow(display, window, whyNot);
      whyNot = noDisplayReason();
      return nullptr;
    case SurfaceKind::terminal:
      whyNot = terminalUnfitReason();
      if (whyNot.empty()) return std::make_unique<TerminalSurface>(STDIN_FILENO, STDOUT_FILENO);
      return nullptr;
    case SurfaceKind::tray:
      return makeTray(window, whyNot, wiring);
    case SurfaceKind::none:
      return std::make_unique<NullSurface>();
  }
  return nullptr;
}

std::unique_ptr<Surface> makeSurface(SurfaceKind kind, int scale, std::string& whyNot,
                                     const SurfaceWiring& wiring) {
  WindowOptions window;
  window.scale = scale;
  return makeSurface(kind, window, whyNot, wiring);
}

}  // namespace pimsel
