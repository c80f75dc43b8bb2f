#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <optional>

#include "platform/linux/IdleSourceState.h"

namespace pimsel {

// GNOME's own idle monitor (org.gnome.Mutter.IdleMonitor on the session bus), which sees
// input to every window, Wayland or X11. It is asked once for the idle time; after that its
// watches keep the answer: an idle watch tells when the user has been away `watchSeconds`,
// a user-active watch when they are back. Asking for the idle time never calls the bus.
class MutterIdleWatch {
 public:
  // Coarse on purpose: while the user works, each pause this long costs two bus messages,
  // and below it the answer is 0. The sleep thresholds are minutes.
  static constexpr double watchSeconds = 10;

  MutterIdleWatch();
  ~MutterIdleWatch();
  MutterIdleWatch(const MutterIdleWatch&) = delete;
  MutterIdleWatch& operator=(const MutterIdleWatch&) = delete;

  // Asks the monitor on `connection` (the session bus) and sets up the watches; called each
  // time the monitor appears on the bus.
  void start(GDBusConnection* connection);
  // The monitor left the bus: before it ever answered, it cannot tell; after, the idle time
  // is unknown until it is back.
  void vanished();
  IdleSourceState state() const { return m_state; }
  double idleSeconds() const;

 private:
  void addWatch(const char* method, GVariant* parameters, std::uint32_t* into);
  void forget();
  static void onIdleTime(GObject* source, GAsyncResult* result, gpointer self);
  static void onWatchAdded(GObject* source, GAsyncResult* result, gpointer request);
  static void onWatchFired(GDBusConnection*, const gchar* sender, const gchar* path,
                           const gchar* interface, const gchar* member, GVariant* parameters,
                           gpointer self);

  GCancellable* m_cancellable = nullptr;
  GDBusConnection* m_connection = nullptr;
  guint m_subscription = 0;
  IdleSourceState m_state = IdleSourceState::asking;
  std::uint32_t m_idleWatch = 0;
  std::uint32_t m_activeWatch = 0;
  bool m_activeWatchPending = false;
  // When the user was last seen giving input, on the monotonic clock; none while they are
  // at it (idle less than `watchSeconds`).
  std::optional<double> m_idleSince;
};

}  // namespace pimsel
