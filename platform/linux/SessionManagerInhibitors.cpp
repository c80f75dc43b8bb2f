/*
 * Keeps a list of idle inhibitors by asking the session manager for its object paths and then
 * asking each new object three questions. An appearance or change signal leads to ask(), whose
 * answer goes to onList(); that prunes old details, starts the missing questions and publishes
 * what is complete. Each answer passes through onDetail() to takeDetail(), and the last one for an
 * object publishes again. The calls are asynchronous and share one cancellable, which is how late
 * answers learn that the object is gone.
 */
#include "platform/linux/SessionManagerInhibitors.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <tuple>

#include "platform/linux/InhibitorId.h"

namespace pimsel {

namespace {

constexpr const char* managerName = "org.gnome.SessionManager";
constexpr const char* managerPath = "/org/gnome/SessionManager";
constexpr const char* inhibitorInterface = "org.gnome.SessionManager.Inhibitor";
constexpr int callTimeoutMs = 1000;
// The inhibitor flag that holds off the session going idle: blanking and locking the screen.
constexpr std::uint32_t idleFlag = 8;

// No session manager, or no bus (which the desktop events report): nothing worth a line.
bool quietFailure(const GError* error) {
  return g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
         g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CLOSED);
}

// Ends a call: the reply, or null with `cancelled` set when its reader is gone.
GVariant* finishCall(GObject* source, GAsyncResult* result, GError** error, bool& cancelled) {
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error);
  cancelled = g_error_matches(*error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  return reply;
}

}  // namespace

// One of the three calls that ask an inhibitor object about itself.
struct SessionManagerInhibitors::DetailCall {
  SessionManagerInhibitors* self;
  std::string path;
  enum class Field { appId, reason, flags } field;
};

// The cancellable is made before the watch because ask() passes it to its call. Appearance and
// both signals take the same path: the signal's contents are ignored and the whole list is read
// again.
SessionManagerInhibitors::SessionManagerInhibitors()
    : m_cancellable(g_cancellable_new()),
      m_watch(
          Bus::session, managerName,
          {{managerName, "InhibitorAdded", managerPath},
           {managerName, "InhibitorRemoved", managerPath}},
          [this](GDBusConnection* connection, const char*, GVariant*) { ask(connection); },
          [this] { forget(); }) {}

// Calls still running end later with a cancelled error, when this object no longer exists, so
// their callbacks must test for that before touching it.
SessionManagerInhibitors::~SessionManagerInhibitors() {
  g_cancellable_cancel(m_cancellable);
  g_object_unref(m_cancellable);
}

const std::vector<IdleInhibitor>& SessionManagerInhibitors::current() {
  // Asking for the connection also drives the watch's reconnection. The returned reference is to a
  // member that later readings rewrite.
  if (!m_watch.connection()) forget();
  return m_inhibitors;
}

void SessionManagerInhibitors::forget() {
  m_paths.clear();
  m_details.clear();
  m_inhibitors.clear();
}

void SessionManagerInhibitors::ask(GDBusConnection* connection) {
  // However many signals arrive during one call, they lead to a single further call: three changes
  // while a list is being read cost one more reading, not three.
  if (m_asking) {
    // The list may have changed after the running call was answered.
    m_askAgain = true;
    return;
  }
  m_asking = true;
  m_askAgain = false;
  g_dbus_connection_call(connection, managerName, managerPath, managerName, "GetInhibitors",
                         nullptr, G_VARIANT_TYPE("(ao)"), G_DBUS_CALL_FLAGS_NO_AUTO_START,
                         callTimeoutMs, m_cancellable, &SessionManagerInhibitors::onList, this);
}

void SessionManagerInhibitors::onList(GObject* source, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  bool cancelled = false;
  GVariant* reply = finishCall(source, result, &error, cancelled);
  // This test must come before `data` is used, as it may point to a destroyed object.
  if (cancelled) {
    g_error_free(error);
    return;
  }
  auto* self = static_cast<SessionManagerInhibitors*>(data);
  auto* connection = G_DBUS_CONNECTION(source);
  self->m_asking = false;
  // Cleared before the reply is looked at, so a failed call leaves no paths, and the steps below
  // then empty the details and the published list as well.
  self->m_paths.clear();
  if (!reply) {
    // Most desktops run no such session manager; only a broken one is worth a line.
    if (!quietFailure(error) && !self->m_failureReported) {
      self->m_failureReported = true;
      std::fprintf(stderr, "pimsel: the session manager's idle inhibitors unavailable: %s\n",
                   takeDBusErrorMessage(error).c_str());
    } else {
      g_error_free(error);
    }
  } else {
    // A good answer allows the next failure to be reported again.
    self->m_failureReported = false;
    GVariantIter* paths = nullptr;
    g_variant_get(reply, "(ao)", &paths);
    const gchar* path = nullptr;
    // "&o" lends a string owned by the reply, so each path is copied before the reply is released.
    while (g_variant_iter_next(paths, "&o", &path))
      self->m_paths.emplace_back(path);
    g_variant_iter_free(paths);
    g_variant_unref(reply);
  }
  // Details are asked once per inhibitor object: they never change while it stands.
  std::erase_if(self->m_details, [self](const auto& entry) {
    return std::find(self->m_paths.begin(), self->m_paths.end(), entry.first) ==
           self->m_paths.end();
  });
  for (const std::string& path : self->m_paths) {
    const auto known = self->m_details.find(path);
    // An object is asked again only after a failure and once its three answers are in; with some
    // still to come it is left alone, so the count of missing answers stays right.
    const bool askAgain =
        known != self->m_details.end() && known->second.failed && known->second.missing == 0;
    if (known == self->m_details.end() || askAgain) self->askDetails(connection, path);
  }
  self->publish();
  if (self->m_askAgain) self->ask(connection);
}

void SessionManagerInhibitors::askDetails(GDBusConnection* connection, const std::string& path) {
  // Starts the count at three missing answers before any call goes out, and clears an earlier
  // failure.
  m_details[path] = Details{};
  using Field = DetailCall::Field;
  for (auto [field, method, type] :
       {std::tuple{Field::appId, "GetAppId", "(s)"}, std::tuple{Field::reason, "GetReason", "(s)"},
        std::tuple{Field::flags, "GetFlags", "(u)"}}) {
    // Each call owns its DetailCall, which onDetail() deletes. It holds a copy of the path because
    // the map entry may be erased before the answer comes.
    g_dbus_connection_call(connection, managerName, path.c_str(), inhibitorInterface, method,
                           nullptr, G_VARIANT_TYPE(type), G_DBUS_CALL_FLAGS_NO_AUTO_START,
                           callTimeoutMs, m_cancellable, &SessionManagerInhibitors::onDetail,
                           new DetailCall{this, path, field});
  }
}

void SessionManagerInhibitors::onDetail(GObject* source, GAsyncResult* result, gpointer data) {
  auto* call = static_cast<DetailCall*>(data);
  GError* error = nullptr;
  bool cancelled = false;
  GVariant* reply = finishCall(source, result, &error, cancelled);
  if (error) g_error_free(error);
  // After cancellation `call->self` may dangle; only the DetailCall itself may still be used and
  // freed.
  if (!cancelled) call->self->takeDetail(*call, reply);
  if (reply) g_variant_unref(reply);
  delete call;
}

void SessionManagerInhibitors::takeDetail(const DetailCall& call, GVariant* reply) {
  const auto found = m_details.find(call.path);
  if (found == m_details.end()) return;  // no longer listed
  Details& details = found->second;
  if (!reply) {
    // Most likely the inhibitor went while being asked about; the next reading tells.
    details.failed = true;
  } else if (call.field == DetailCall::Field::flags) {
    g_variant_get(reply, "(u)", &details.flags);
  } else {
    const gchar* text = nullptr;
    g_variant_get(reply, "(&s)", &text);
    (call.field == DetailCall::Field::appId ? details.appId : details.reason) = text;
  }
  // Failures count as answers too. The three may come in any order, and the one that takes the
  // count from 1 to 0 publishes.
  if (--details.missing == 0) publish();
}

void SessionManagerInhibitors::publish() {
  m_inhibitors.clear();
  for (const std::string& path : m_paths) {
    const auto found = m_details.find(path);
    // Objects with answers outstanding or failed are left out, so no half-filled entry is shown.
    if (found == m_details.end() || found->second.missing > 0 || found->second.failed) continue;
    const Details& details = found->second;
    // Inhibitors without the idle flag are listed too: flags 12 give 12 & 8 = 8, so true, while
    // flags 4 give 0, so false.
    m_inhibitors.push_back(IdleInhibitor{
        .id = inhibitorId({"gnome-session", path}),
        .keepsDisplayAwake = (details.flags & idleFlag) != 0,
        .reason = details.reason,
        .holder = details.appId,
        .processName = {},
    });
  }
}

}  // namespace pimsel
