#pragma once

#include "platform/Accessibility.h"
#include "platform/AssistantControl.h"
#include "platform/BackgroundWork.h"
#include "platform/Clock.h"
#include "platform/DeviceProbes.h"
#include "platform/EventLoop.h"
#include "platform/IdleMonitor.h"
#include "platform/Random.h"
#include "platform/Surface.h"
#include "platform/SystemEvents.h"

namespace pimsel {

// Everything the state owner asks of the outside world. The process entry hands in the real
// Linux implementations; tests hand in doubles.
struct PlatformServices {
  EventLoop& loop;
  Clock& clock;
  Random& random;
  Surface& surface;
  SystemEvents& events;
  Accessibility& accessibility;
  AssistantControl& assistant;
  IdleMonitor& idle;
  DeviceProbes& probes;
  BackgroundWork& background;
};

}  // namespace pimsel
