#pragma once

#include "platform/IdleMonitor.h"

typedef struct _XDisplay Display;

namespace pimsel {

// Idle time from the X server's screen-saver extension, on a connection of its own.
class X11IdleMonitor : public IdleMonitor {
 public:
  X11IdleMonitor();
  ~X11IdleMonitor() override;
  X11IdleMonitor(const X11IdleMonitor&) = delete;
  X11IdleMonitor& operator=(const X11IdleMonitor&) = delete;

  double userIdleSeconds() override;

 private:
  Display* m_display = nullptr;
  bool m_hasExtension = false;
};

}  // namespace pimsel
