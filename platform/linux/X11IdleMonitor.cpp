#include "platform/linux/X11IdleMonitor.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace pimsel {

X11IdleMonitor::X11IdleMonitor() {
  m_display = XOpenDisplay(nullptr);
  if (!m_display) return;
  int eventBase = 0, errorBase = 0;
  m_hasExtension = XScreenSaverQueryExtension(m_display, &eventBase, &errorBase);
}

X11IdleMonitor::~X11IdleMonitor() {
  if (m_display) XCloseDisplay(m_display);
}

double X11IdleMonitor::userIdleSeconds() {
  // Without a display or the extension the user counts as present, so the pet stays awake.
  if (!m_display || !m_hasExtension) return 0;
  XScreenSaverInfo* info = XScreenSaverAllocInfo();
  if (!info) return 0;
  double seconds = 0;
  if (XScreenSaverQueryInfo(m_display, DefaultRootWindow(m_display), info))
    seconds = static_cast<double>(info->idle) / 1000.0;
  XFree(info);
  return seconds;
}

}  // namespace pimsel
