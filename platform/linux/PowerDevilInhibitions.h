#pragma once

#include <gio/gio.h>

#include <vector>

#include "platform/DeviceProbes.h"
#include "platform/linux/ServiceWatch.h"

namespace pimsel {

// The inhibitions of KDE Plasma's power manager (PowerDevil) on the session bus, where
// Plasma keeps what applications ask of its screen saver and power management services
// (a browser playing a video, say). The list is read when the service appears and again
// whenever it announces a change; asking only returns the last reading. PowerDevil tells
// neither which inhibitions keep the display awake nor a lasting id: all of them count as
// keeping it awake while the agent says the screen is held on, and each is known by its
// application, reason and place among its equals.
class PowerDevilInhibitions {
 public:
  PowerDevilInhibitions();
  ~PowerDevilInhibitions();
  PowerDevilInhibitions(const PowerDevilInhibitions&) = delete;
  PowerDevilInhibitions& operator=(const PowerDevilInhibitions&) = delete;

  const std::vector<IdleInhibitor>& current();

 private:
  void ask(GDBusConnection* connection);
  void finishReading(GDBusConnection* connection);
  static void onList(GObject* source, GAsyncResult* result, gpointer self);
  static void onScreenHeld(GObject* source, GAsyncResult* result, gpointer self);

  GCancellable* m_cancellable;
  bool m_asking = false;
  bool m_askAgain = false;
  bool m_failureReported = false;
  std::vector<IdleInhibitor> m_reading;  // the list being read
  std::vector<IdleInhibitor> m_inhibitors;
  ServiceWatch m_watch;  // last: it calls back into the members above
};

}  // namespace pimsel
