/*
 * Reads the desktop's layout and density from the X server, afresh on each call and with nothing
 * kept in between. Monitors come from RandR, the work area from properties of the root window, and
 * the density from the resource string. The monitor list has a fallback and so is never empty,
 * while the other two return nullopt when they find no usable value.
 */
#include "platform/linux/X11Desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/extensions/Xrandr.h>

#include <cstdlib>
#include <string>
#include <utility>

namespace pimsel {
namespace {

// The CARDINAL values of a root window property; empty when it is missing or of another type.
std::vector<long> rootCardinals(Display* display, const char* name) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  std::vector<long> values;
  // The length counts 32-bit units, so at most 1024 values are read, enough for the work areas of
  // 256 desktops at four values each.
  const int status =
      XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, name, False), 0,
                         1024, False, XA_CARDINAL, &type, &format, &count, &remaining, &data);
  if (status == Success && data && type == XA_CARDINAL && format == 32) {
    // Xlib hands 32-bit items over as longs.
    const auto* items = reinterpret_cast<const long*>(data);
    values.assign(items, items + count);
  }
  if (data) XFree(data);
  return values;
}

}  // namespace

std::vector<Monitor> readMonitors(Display* display) {
  std::vector<Monitor> monitors;
  int eventBase = 0;
  int errorBase = 0;
  if (XRRQueryExtension(display, &eventBase, &errorBase)) {
    int count = 0;
    XRRMonitorInfo* infos = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
    for (int i = 0; infos && i < count; ++i) {
      const XRRMonitorInfo& info = infos[i];
      if (info.width <= 0 || info.height <= 0) continue;
      std::string name;
      if (char* atomName = info.name != None ? XGetAtomName(display, info.name) : nullptr) {
        name = atomName;
        XFree(atomName);
      }
      monitors.push_back(Monitor{
          std::move(name), ScreenRect{info.x, info.y, info.width, info.height}, info.primary != 0});
    }
    if (infos) XRRFreeMonitors(infos);
  }
  // Also reached when RandR listed only monitors without an area, which the loop skips.
  if (monitors.empty()) {
    const int screen = DefaultScreen(display);
    monitors.push_back(Monitor{
        "", ScreenRect{0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)}, true});
  }
  return monitors;
}

std::optional<ScreenRect> readWorkArea(Display* display) {
  const std::vector<long> areas = rootCardinals(display, "_NET_WORKAREA");
  if (areas.size() < 4) return std::nullopt;
  std::size_t desktop = 0;
  // Each desktop has four values. With eight values, desktop 1 starts at index 4, while a current
  // desktop of 2 is out of range and falls back to the first.
  if (const std::vector<long> current = rootCardinals(display, "_NET_CURRENT_DESKTOP");
      !current.empty() && current[0] >= 0 && std::size_t(current[0]) < areas.size() / 4) {
    desktop = std::size_t(current[0]);
  }
  const long* area = &areas[desktop * 4];
  if (area[2] <= 0 || area[3] <= 0) return std::nullopt;
  return ScreenRect{int(area[0]), int(area[1]), int(area[2]), int(area[3])};
}

std::optional<double> readXftDpi(Display* display) {
  const char* resources = XResourceManagerString(display);
  if (!resources) return std::nullopt;
  XrmInitialize();
  XrmDatabase database = XrmGetStringDatabase(resources);
  if (!database) return std::nullopt;
  std::optional<double> dpi;
  char* type = nullptr;
  XrmValue value{};
  if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr) {
    char* end = nullptr;
    const double parsed = std::strtod(value.addr, &end);
    // strtod leaves end at the start when it finds no number, so "abc" gives no density, while
    // "96" gives 96.
    if (end != value.addr) dpi = parsed;
  }
  // value.addr points into the database, so the number has to be parsed before this.
  XrmDestroyDatabase(database);
  return dpi;
}

}  // namespace pimsel
