#pragma once

#include <gio/gio.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace pimsel {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using ConnectionPtr = std::unique_ptr<GDBusConnection, GObjectUnref>;

enum class Bus { session, system };

// The address of `bus`, found as libdbus and GLib find it but without X11 autolaunch, which
// would start a stray bus nobody else talks to. Null, with a one-line reason in `error`, when
// none is known.
std::optional<std::string> busAddress(Bus bus, std::string& error);

// Opens a private connection to `bus`. It never starts a bus of its own and gives up after
// `timeout`, so a hung bus daemon cannot freeze the caller. On failure returns null and
// puts a one-line reason into `error`.
ConnectionPtr connectToBus(Bus bus, std::chrono::milliseconds timeout, std::string& error);

// An attempt to open a connection in the background. Dropping it abandons the attempt.
class BusConnectAttempt;
using PendingConnection = std::shared_ptr<BusConnectAttempt>;

// Opens a private connection to `bus` as `connectToBus` does, without ever blocking: `done`
// runs later on the default main context with the connection, or with null and a one-line
// reason, also when the bus has not answered within `timeout`. It never runs once the attempt
// is dropped. When no address for the bus is known nothing starts: null is returned and the
// reason put into `error`.
PendingConnection connectToBusLater(Bus bus, std::chrono::milliseconds timeout,
                                    std::function<void(ConnectionPtr, std::string error)> done,
                                    std::string& error);

// The message of a failed call on one line, without GDBus's remote-error prefix; frees
// `error`.
std::string takeDBusErrorMessage(GError* error);

}  // namespace pimsel
