#include "platform/linux/AtspiAccessibility.h"

#include <chrono>
#include <string>

namespace pimsel {

namespace {

// Together the two bounds keep one check under about a second.
constexpr std::chrono::milliseconds connectTimeout{500};
constexpr int callTimeoutMs = 500;

}  // namespace

bool AtspiAccessibility::isProcessTrusted() {
  if (!m_sessionBus || g_dbus_connection_is_closed(m_sessionBus.get())) {
    std::string ignored;
    m_sessionBus = connectToBus(Bus::session, connectTimeout, ignored);
    if (!m_sessionBus) return false;
  }
  // A question must not start the accessibility bus as a side effect, hence no auto-start.
  GVariant* reply = g_dbus_connection_call_sync(
      m_sessionBus.get(), "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", "org.a11y.Status", "IsEnabled"), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NO_AUTO_START, callTimeoutMs, nullptr, nullptr);
  if (!reply) return false;
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  bool enabled =
      g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
  g_variant_unref(value);
  g_variant_unref(reply);
  return enabled;
}

}  // namespace pimsel
