#pragma once

namespace pimsel {

// How long the user has left keyboard and pointer alone.
class IdleMonitor {
 public:
  virtual ~IdleMonitor() = default;
  // Seconds since the last input event of any kind; 0 when it cannot be known.
  virtual double userIdleSeconds() = 0;
  // Whether the user has been away for longer than `seconds`. A monitor that can tell from what
  // it already knows answers without asking anyone.
  virtual bool idleLongerThan(double seconds) { return userIdleSeconds() > seconds; }
};

}  // namespace pimsel
