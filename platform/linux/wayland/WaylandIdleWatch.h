#pragma once

#include <chrono>
#include <memory>

#include "platform/linux/IdleSourceState.h"

namespace pimsel {

// The user's idle time from the Wayland compositor WAYLAND_DISPLAY names, through its own
// connection: ext-idle-notify-v1 where offered, else KDE's older idle protocol (all sway 1.7
// has). The compositor says when the seat has seen no input for `notifyAfter`, and when input
// comes again; nothing is polled. Idle time shorter than `notifyAfter` reads as none. The
// connection and the question are made without blocking, from GLib's default main context.
class WaylandIdleWatch {
 public:
  enum class Protocol { idleNotify, kdeIdle };

  virtual ~WaylandIdleWatch() = default;
  // Asking until the compositor has listed what it offers; answers with either protocol;
  // silent without one, or once the compositor has gone.
  virtual IdleSourceState state() const = 0;
  virtual Protocol protocol() const = 0;
  virtual double idleSeconds() const = 0;

  // Null when WAYLAND_DISPLAY names no compositor that answers.
  static std::unique_ptr<WaylandIdleWatch> connect(std::chrono::milliseconds notifyAfter);
};

}  // namespace pimsel
