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
constexpr int callTimeoutMs = 1000;

std::string failure(const char* what, GError* error) {
  std::string message = std::string(what) + ": " + error->message;
  g_error_free(error);
  return message;
}

// A round trip to the bus daemon. It handles one connection's messages in order, so once it
// answers, every signal sent before has been queued for its listeners: a signal that another
// process sends after we return cannot overtake ours.
bool roundTrip(GDBusConnection* bus, GError** error) {
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId",
      nullptr, G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, callTimeoutMs, nullptr, error);
  if (!reply) return false;
  g_variant_unref(reply);
  return true;
}

}  // namespace

bool emitHookSignals(const std::vector<std::string>& names, const HookSignalOrigin& origin,
                     std::string& error) {
  for (const std::string& name : names) {
    if (!g_dbus_is_member_name(name.c_str())) {
      error = "not a valid signal name: \"" + name + "\"";
      return false;
    }
  }
  // A bus string is UTF-8 without NUL; anything else cannot travel.
  for (const std::string* text : {&origin.session, &origin.toolUseId}) {
    if (!g_utf8_validate(text->data(), static_cast<gssize>(text->size()), nullptr)) {
      error = "the session or tool use id is not UTF-8 text";
      return false;
    }
  }
  const bool bare =
      origin.session.empty() && !origin.sentAt && origin.toolUseId.empty() && !origin.window;
  ConnectionPtr bus = connectToBus(Bus::session, connectTimeout, error);
  if (!bus) return false;
  GError* gerror = nullptr;
  bool sent = true;
  for (const std::string& name : names) {
    // The window travels last, and only when known: listeners that read three arguments
    // take the longer form as well.
    GVariant* arguments =
        bare ? nullptr
        : origin.window
            ? g_variant_new("(sdst)", origin.session.c_str(), origin.sentAt.value_or(0),
                            origin.toolUseId.c_str(), static_cast<guint64>(*origin.window))
            : g_variant_new("(sds)", origin.session.c_str(), origin.sentAt.value_or(0),
                            origin.toolUseId.c_str());
    sent = g_dbus_connection_emit_signal(bus.get(), nullptr, hookPath, hookInterface, name.c_str(),
                                         arguments, &gerror);
    if (!sent) break;
  }
  // The process usually exits right after this; the round trip also flushes what we sent.
  if (sent) sent = roundTrip(bus.get(), &gerror);
  if (!sent) error = failure("cannot send the signal", gerror);
  g_dbus_connection_close_sync(bus.get(), nullptr, nullptr);
  return sent;
}

}  // namespace pimsel
