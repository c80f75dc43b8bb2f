#pragma once

#include <gio/gio.h>

#include <chrono>
#include <memory>
#include <string>

namespace pimsel {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using ConnectionPtr = std::unique_ptr<GDBusConnection, GObjectUnref>;

enum class Bus { session, system };

// Opens a private connection to `bus`. It never starts a bus of its own and gives up after
// `timeout`, so a hung bus daemon cannot freeze the caller. On failure returns null and
// puts a one-line reason into `error`.
ConnectionPtr connectToBus(Bus bus, std::chrono::milliseconds timeout, std::string& error);

// The message of a failed call on one line, without GDBus's remote-error prefix; frees
// `error`.
std::string takeDBusErrorMessage(GError* error);

}  // namespace pimsel
