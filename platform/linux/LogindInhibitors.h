#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <vector>

#include "platform/DeviceProbes.h"
#include "platform/linux/ServiceWatch.h"

namespace pimsel {

// The inhibitors logind lists on the system bus. logind announces no changes to them, so the
// list is read again in the background when the last reading is a few seconds old; asking
// only ever returns the last reading. While logind has no owner on the bus nothing is asked:
// each question would only wake the pet twice more for an error.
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
  bool m_asking = false;
  bool m_present = false;        // logind's name has an owner
  std::int64_t m_lastAsked = 0;  // monotonic µs
  bool m_failureReported = false;
  std::vector<IdleInhibitor> m_inhibitors;
  ServiceWatch m_logind;  // last: it may call back as soon as it is built
};

}  // namespace pimsel
