#include "platform/linux/MutterIdleWatch.h"

namespace pimsel {

namespace {

constexpr const char* mutterName = "org.gnome.Mutter.IdleMonitor";
constexpr const char* mutterPath = "/org/gnome/Mutter/IdleMonitor/Core";
constexpr const char* mutterInterface = "org.gnome.Mutter.IdleMonitor";
constexpr int callTimeoutMs = 2000;

// Which watch a pending AddIdleWatch or AddUserActiveWatch call is for.
struct WatchRequest {
  MutterIdleWatch* self;
  std::uint32_t* into;
};

bool cancelled(const GError* error) {
  return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

}  // namespace

MutterIdleWatch::MutterIdleWatch() : m_cancellable(g_cancellable_new()) {}

MutterIdleWatch::~MutterIdleWatch() {
  // Pending calls then end as cancelled and leave this object alone; the monitor drops our
  // watches when the connection closes.
  g_cancellable_cancel(m_cancellable);
  g_object_unref(m_cancellable);
  forget();
}

void MutterIdleWatch::forget() {
  if (m_connection) {
    if (m_subscription) g_dbus_connection_signal_unsubscribe(m_connection, m_subscription);
    g_object_unref(m_connection);
  }
  m_connection = nullptr;
  m_subscription = 0;
  m_idleWatch = m_activeWatch = 0;
  m_activeWatchPending = false;
}

void MutterIdleWatch::start(GDBusConnection* connection) {
  forget();
  m_connection = G_DBUS_CONNECTION(g_object_ref(connection));
  // Only the monitor itself may fire our watches: GDBus drops the signal from anyone else.
  m_subscription = g_dbus_connection_signal_subscribe(
      connection, mutterName, mutterInterface, "WatchFired", mutterPath, nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, &MutterIdleWatch::onWatchFired, this, nullptr);
  g_dbus_connection_call(connection, mutterName, mutterPath, mutterInterface, "GetIdletime",
                         nullptr, G_VARIANT_TYPE("(t)"), G_DBUS_CALL_FLAGS_NO_AUTO_START,
                         callTimeoutMs, m_cancellable, &MutterIdleWatch::onIdleTime, this);
}

void MutterIdleWatch::vanished() {
  forget();
  m_idleSince.reset();
  if (m_state == IdleSourceState::asking) m_state = IdleSourceState::silent;
}

double MutterIdleWatch::idleSeconds() const {
  if (m_state != IdleSourceState::answers || !m_idleSince) return 0;
  return monotonicSeconds() - *m_idleSince;
}

void MutterIdleWatch::addWatch(const char* method, GVariant* parameters, std::uint32_t* into) {
  if (!m_connection) return;
  g_dbus_connection_call(m_connection, mutterName, mutterPath, mutterInterface, method, parameters,
                         G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, callTimeoutMs,
                         m_cancellable, &MutterIdleWatch::onWatchAdded,
                         new WatchRequest{this, into});
}

void MutterIdleWatch::onIdleTime(GObject* source, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (cancelled(error)) {
    g_error_free(error);
    return;
  }
  auto* self = static_cast<MutterIdleWatch*>(data);
  if (!reply) {
    g_error_free(error);  // no GNOME here: the next source is chosen
    self->m_state = IdleSourceState::silent;
    return;
  }
  guint64 idleMs = 0;
  g_variant_get(reply, "(t)", &idleMs);
  g_variant_unref(reply);
  self->m_state = IdleSourceState::answers;
  self->m_idleSince = monotonicSeconds() - static_cast<double>(idleMs) / 1000.0;
  self->addWatch("AddIdleWatch", g_variant_new("(t)", static_cast<guint64>(watchSeconds * 1000)),
                 &self->m_idleWatch);
  self->m_activeWatchPending = true;
  self->addWatch("AddUserActiveWatch", nullptr, &self->m_activeWatch);
}

void MutterIdleWatch::onWatchAdded(GObject* source, GAsyncResult* result, gpointer data) {
  auto* request = static_cast<WatchRequest*>(data);
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (reply) {
    g_variant_get(reply, "(u)", request->into);
    g_variant_unref(reply);
  } else {
    // Without its watches the answer would freeze: fall back to the next source. A
    // cancelled call belongs to an object that is gone.
    if (!cancelled(error)) request->self->m_state = IdleSourceState::silent;
    g_error_free(error);
  }
  delete request;
}

void MutterIdleWatch::onWatchFired(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                   const gchar*, GVariant* parameters, gpointer data) {
  auto* self = static_cast<MutterIdleWatch*>(data);
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(u)"))) return;
  std::uint32_t id = 0;
  g_variant_get(parameters, "(u)", &id);
  if (id == 0) return;
  if (id == self->m_idleWatch) {
    // Away for `watchSeconds` now; a user-active watch fires once, so one is set each time.
    self->m_idleSince = monotonicSeconds() - watchSeconds;
    if (!self->m_activeWatchPending) {
      self->m_activeWatchPending = true;
      self->addWatch("AddUserActiveWatch", nullptr, &self->m_activeWatch);
    }
  } else if (id == self->m_activeWatch) {
    self->m_idleSince.reset();
    self->m_activeWatch = 0;
    self->m_activeWatchPending = false;
  }
}

}  // namespace pimsel
