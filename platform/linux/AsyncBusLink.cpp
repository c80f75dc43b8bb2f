#include "platform/linux/AsyncBusLink.h"

#include <utility>

namespace pimsel {

namespace {

// The shortest pause between two attempts to reach a bus.
constexpr std::int64_t retryMicroseconds = 5 * G_USEC_PER_SEC;

}  // namespace

AsyncBusLink::AsyncBusLink(Bus bus, std::function<void(GDBusConnection*)> onConnected)
    : m_bus(bus), m_onConnected(std::move(onConnected)), m_cancellable(g_cancellable_new()) {
  start();
}

AsyncBusLink::~AsyncBusLink() {
  // A pending attempt then ends as cancelled and leaves this object alone.
  g_cancellable_cancel(m_cancellable);
  g_object_unref(m_cancellable);
  if (m_connection) g_object_unref(m_connection);
}

GDBusConnection* AsyncBusLink::connection() {
  if (m_connection && g_dbus_connection_is_closed(m_connection)) {
    g_object_unref(m_connection);
    m_connection = nullptr;
  }
  if (!m_connection && !m_connecting &&
      g_get_monotonic_time() - m_lastAttempt >= retryMicroseconds) {
    start();
  }
  return m_connection;
}

std::string AsyncBusLink::addressOf(Bus bus) {
  if (bus == Bus::system) {
    // Only reads the environment or names the usual socket; nothing is started.
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr);
    if (!address) return {};
    std::string found = address;
    g_free(address);
    return found;
  }
  // As libdbus and GLib look for it, but without X11 autolaunch, which would start a stray bus.
  const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return address;
  const char* runtimeDir = g_getenv("XDG_RUNTIME_DIR");
  if (runtimeDir && *runtimeDir) {
    const std::string socket = std::string(runtimeDir) + "/bus";
    if (g_file_test(socket.c_str(), G_FILE_TEST_EXISTS)) {
      gchar* escaped = g_dbus_address_escape_value(socket.c_str());
      std::string found = std::string("unix:path=") + escaped;
      g_free(escaped);
      return found;
    }
  }
  return {};
}

void AsyncBusLink::start() {
  m_lastAttempt = g_get_monotonic_time();
  const std::string address = addressOf(m_bus);
  if (address.empty()) return;
  m_connecting = true;
  g_dbus_connection_new_for_address(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, m_cancellable, &AsyncBusLink::onConnected, this);
}

void AsyncBusLink::onConnected(GObject*, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  GDBusConnection* connection = g_dbus_connection_new_for_address_finish(result, &error);
  const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  if (error) g_error_free(error);
  if (cancelled) return;  // the link is gone: touch nothing
  auto* self = static_cast<AsyncBusLink*>(data);
  self->m_connecting = false;
  if (!connection) return;
  self->m_connection = connection;
  if (self->m_onConnected) self->m_onConnected(connection);
}

}  // namespace pimsel
