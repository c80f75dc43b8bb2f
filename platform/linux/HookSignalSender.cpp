#include "platform/linux/HookSignalSender.h"

#include <gio/gio.h>

#include <chrono>

#include "platform/linux/BusConnection.h"

namespace pimsel {

namespace {

constexpr const char* hookInterface = "com.pimsel";
constexpr const char* hookPath = "/com/pimsel";
// Hook scripts wait for us; a hung bus must not stall the assistant for long.
constexpr std::chrono::milliseconds connectTimeout{1000};

std::string failure(const char* what, GError* error) {
  std::string message = std::string(what) + ": " + error->message;
  g_error_free(error);
  return message;
}

}  // namespace

bool emitHookSignal(const std::string& name, std::string& error) {
  if (!g_dbus_is_member_name(name.c_str())) {
    error = "not a valid signal name: \"" + name + "\"";
    return false;
  }
  ConnectionPtr bus = connectToBus(Bus::session, connectTimeout, error);
  if (!bus) return false;
  GError* gerror = nullptr;
  bool sent = g_dbus_connection_emit_signal(bus.get(), nullptr, hookPath, hookInterface,
                                            name.c_str(), nullptr, &gerror);
  // The process usually exits right after this; flushing makes sure the bus has the signal.
  if (sent) sent = g_dbus_connection_flush_sync(bus.get(), nullptr, &gerror);
  if (!sent) error = failure("cannot send the signal", gerror);
  g_dbus_connection_close_sync(bus.get(), nullptr, nullptr);
  return sent;
}

}  // namespace pimsel
