#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <vector>

#include "platform/DeviceProbes.h"
#include "platform/linux/AsyncBusLink.h"

namespace pimsel {

// The inhibitors logind lists on the system bus. logind announces no changes to them, so the
// list is read again in the background when the last reading is a few seconds old; asking
// only ever returns the last reading.
class LogindInhibitors {
 public:
  LogindInhibitors();
  ~LogindInhibitors();
  LogindInhibitors(const LogindInhibitors&) = delete;
  LogindInhibitors& operator=(const LogindInhibitors&) = delete;

  const std::vector<IdleInhibitor>& current();

 private:
  void ask(GDBusConnection* connection);
  static void onList(GObject* source, GAsyncResult* result, gpointer self);

  GCancellable* m_cancellable;
  AsyncBusLink m_bus;
  bool m_asking = false;
  std::int64_t m_lastAsked = 0;  // monotonic µs
  bool m_failureReported = false;
  std::vector<IdleInhibitor> m_inhibitors;
};

}  // namespace pimsel
