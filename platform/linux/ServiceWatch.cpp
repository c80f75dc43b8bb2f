/*
 * Joins a bus link, signal subscriptions and a name watch into two callbacks, one for news and one
 * for loss. The link hands over a connection, on which the subscriptions and the watch are set up
 * together and later taken down together. `m_present` remembers whether the service was seen, so a
 * loss is told once, whether the name or the connection went.
 */
#include "platform/linux/ServiceWatch.h"

#include <utility>

namespace pimsel {

ServiceWatch::ServiceWatch(Bus bus, std::string service, std::vector<Signal> signals,
                           Changed changed, std::function<void()> gone)
    : m_service(std::move(service)),
      m_signals(std::move(signals)),
      m_changed(std::move(changed)),
      m_gone(std::move(gone)),
      m_bus(bus, [this](GDBusConnection* connection) { attach(connection); }) {}

ServiceWatch::~ServiceWatch() {
  detach();
}

GDBusConnection* ServiceWatch::connection() {
  GDBusConnection* connection = m_bus.connection();
  // With the bus gone the watch is taken down here, so the loss is told from here too. The flag is
  // cleared before the callback runs.
  if (!connection && m_attached) {
    detach();
    if (m_present) {
      m_present = false;
      m_gone();
    }
  }
  return connection;
}

void ServiceWatch::attach(GDBusConnection* connection) {
  // Drops what is left on an earlier connection, so nothing is subscribed twice.
  detach();
  // The reference keeps the connection alive until detach() has unsubscribed from it by the stored
  // ids.
  m_attached = G_DBUS_CONNECTION(g_object_ref(connection));
  // The bus routes a signal subscribed by well-known sender from whoever owns that name.
  for (const Signal& signal : m_signals) {
    m_subscriptions.push_back(g_dbus_connection_signal_subscribe(
        connection, m_service.c_str(), signal.interface, signal.member, signal.path, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, &ServiceWatch::onSignal, this, nullptr));
  }
  m_nameWatch = g_bus_watch_name_on_connection(
      connection, m_service.c_str(), G_BUS_NAME_WATCHER_FLAGS_NONE, &ServiceWatch::onAppeared,
      &ServiceWatch::onVanished, this, nullptr);
}

void ServiceWatch::detach() {
  if (m_nameWatch) g_bus_unwatch_name(m_nameWatch);
  m_nameWatch = 0;
  // Makes a second call harmless, as when the destructor follows a lost connection.
  if (!m_attached) return;
  for (guint subscription : m_subscriptions)
    g_dbus_connection_signal_unsubscribe(m_attached, subscription);
  m_subscriptions.clear();
  g_object_unref(m_attached);
  m_attached = nullptr;
}

void ServiceWatch::onAppeared(GDBusConnection* connection, const gchar*, const gchar*,
                              gpointer data) {
  auto* self = static_cast<ServiceWatch*>(data);
  self->m_present = true;
  self->m_changed(connection, nullptr, nullptr);
}

void ServiceWatch::onVanished(GDBusConnection*, const gchar*, gpointer data) {
  auto* self = static_cast<ServiceWatch*>(data);
  // Also said once at the start when the service is not there: nothing to forget then.
  if (!self->m_present) return;
  self->m_present = false;
  self->m_gone();
}

void ServiceWatch::onSignal(GDBusConnection* connection, const gchar*, const gchar*, const gchar*,
                            const gchar* member, GVariant* parameters, gpointer data) {
  auto* self = static_cast<ServiceWatch*>(data);
  // A signal may overtake the owner's appearance; it tells all the same.
  self->m_changed(connection, member, parameters);
}

}  // namespace pimsel
