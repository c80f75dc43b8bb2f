#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/DeviceProbes.h"
#include "platform/linux/ServiceWatch.h"

namespace pimsel {

// The inhibitors of the desktop's session manager (GNOME's, where browsers and players that
// go through the desktop portal end up) on the session bus. The list is read when the manager
// appears and again whenever it announces an added or removed inhibitor; everything happens
// in the background and asking only returns the last reading. Without a session manager the
// list is simply empty.
class SessionManagerInhibitors {
 public:
  SessionManagerInhibitors();
  ~SessionManagerInhibitors();
  SessionManagerInhibitors(const SessionManagerInhibitors&) = delete;
  SessionManagerInhibitors& operator=(const SessionManagerInhibitors&) = delete;

  const std::vector<IdleInhibitor>& current();

 private:
  // What one inhibitor object tells about itself, gathered by three calls.
  struct Details {
    std::string appId;
    std::string reason;
    std::uint32_t flags = 0;
    int missing = 3;  // answers still to come
    bool failed = false;
  };
  struct DetailCall;

  void forget();
  void ask(GDBusConnection* connection);
  void askDetails(GDBusConnection* connection, const std::string& path);
  void takeDetail(const DetailCall& call, GVariant* reply);
  void publish();
  static void onList(GObject* source, GAsyncResult* result, gpointer self);
  static void onDetail(GObject* source, GAsyncResult* result, gpointer call);

  GCancellable* m_cancellable;
  bool m_asking = false;
  bool m_askAgain = false;
  bool m_failureReported = false;
  std::vector<std::string> m_paths;          // the inhibitor objects, in the manager's order
  std::map<std::string, Details> m_details;  // by object path
  std::vector<IdleInhibitor> m_inhibitors;
  ServiceWatch m_watch;  // last: it calls back into the members above
};

}  // namespace pimsel
