#pragma once

#include <cstdlib>
#include <memory>
#include <string_view>

#include "app/Log.h"
#include "app/PlatformServices.h"
#include "platform/linux/AtspiAccessibility.h"
#include "platform/linux/DBusSystemEvents.h"
#include "platform/linux/DesktopIdleMonitor.h"
#include "platform/linux/GLibEventLoop.h"
#include "platform/linux/SecureRandom.h"
#include "platform/linux/SystemClock.h"
#include "platform/linux/TimeZoneWatch.h"
#include "platform/linux/WorkerThread.h"
#include "platform/linux/X11IdleMonitor.h"

namespace pimsel {

// The real Linux services the state owner runs on. The surface, the assistant's window and
// the device probes are left to each program: the pet, the benchmarks and the end-to-end
// tests choose differently there.
struct LinuxServices {
  GLibEventLoop loop;
  SystemClock clock;
  // The clock's zone follows the desktop's without a restart.
  TimeZoneWatch zone;
  SecureRandom random;
  DBusSystemEvents events;
  AtspiAccessibility accessibility;
  DesktopIdleMonitor idle{
      std::make_unique<X11IdleMonitor>(), hasXDisplay(),
      [this](std::string_view message) { appendLogEntry(logFilePath(), clock.now(), message); }};

  static bool hasXDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display && *display;
  }
  WorkerThread background;

  PlatformServices with(Surface& surface, AssistantControl& assistant, DeviceProbes& probes) {
    return PlatformServices{loop,          clock,     random, surface, events,
                            accessibility, assistant, idle,   probes,  background};
  }
};

}  // namespace pimsel
