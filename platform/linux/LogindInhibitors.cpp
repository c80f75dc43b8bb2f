/*
 * Keeps a copy of logind's inhibitor list that callers read without waiting. The callbacks of
 * m_logind mark logind present or gone; both its arrival and a current() that finds the last
 * question old lead to ask(), and onList() later turns the reply into m_inhibitors. A reader
 * therefore gets the previous list while a new one is on its way.
 */
#include "platform/linux/LogindInhibitors.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/linux/InhibitorId.h"
#include "platform/linux/ProcessInfo.h"

namespace pimsel {

namespace {

constexpr std::int64_t rereadMicroseconds = 3 * G_USEC_PER_SEC;
// A logind that does not answer within this costs nothing but a stale list.
constexpr int callTimeoutMs = 1000;

// Whether a colon-separated list of what is held off ("sleep:idle") names `lock`.
bool holdsOff(std::string_view what, std::string_view lock) {
  // For "sleep:idle" and "idle", the first pass compares "sleep" and drops it with its colon, and
  // the second matches. Whole names are compared, so "idle" does not match inside a longer name.
  while (!what.empty()) {
    const std::size_t colon = what.find(':');
    if (what.substr(0, colon) == lock) return true;
    if (colon == what.npos) break;
    what.remove_prefix(colon + 1);
  }
  return false;
}

// A missing logind or system bus is said once by the desktop events already.
bool quietFailure(const GError* error) {
  return g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
         g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CLOSED);
}

}  // namespace

LogindInhibitors::LogindInhibitors()
    : m_cancellable(g_cancellable_new()),
      m_logind(
          Bus::system, "org.freedesktop.login1", {},
          [this](GDBusConnection* connection, const char*, GVariant*) {
            // Set before asking, and the connection comes from the argument because m_logind may
            // still be under construction here.
            m_present = true;
            ask(connection);
          },
          [this] {
            m_present = false;
            m_inhibitors.clear();
          }) {}

LogindInhibitors::~LogindInhibitors() {
  // A pending call then ends as cancelled and leaves this object alone.
  g_cancellable_cancel(m_cancellable);
  g_object_unref(m_cancellable);
}

const std::vector<IdleInhibitor>& LogindInhibitors::current() {
  GDBusConnection* connection = m_logind.connection();
  if (!connection || !m_present) {
    m_inhibitors.clear();
  } else if (!m_asking && g_get_monotonic_time() - m_lastAsked >= rereadMicroseconds) {
    // The reply comes through the main loop, so the list returned below is still the old one.
    ask(connection);
  }
  return m_inhibitors;
}

void LogindInhibitors::ask(GDBusConnection* connection) {
  if (m_asking) return;
  m_asking = true;
  // Stamped when asking, not when answered, so a failing call is also not repeated before the
  // interval has passed.
  m_lastAsked = g_get_monotonic_time();
  g_dbus_connection_call(connection, "org.freedesktop.login1", "/org/freedesktop/login1",
                         "org.freedesktop.login1.Manager", "ListInhibitors", nullptr,
                         G_VARIANT_TYPE("(a(ssssuu))"), G_DBUS_CALL_FLAGS_NO_AUTO_START,
                         callTimeoutMs, m_cancellable, &LogindInhibitors::onList, this);
}

void LogindInhibitors::onList(GObject* source, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
    g_error_free(error);  // the reader is gone: touch nothing
    return;
  }
  auto* self = static_cast<LogindInhibitors*>(data);
  self->m_asking = false;
  // Cleared before the reply is checked: a failed call leaves an empty list.
  self->m_inhibitors.clear();
  if (!reply) {
    // One message per run of failures; the next good reply rearms it.
    if (!quietFailure(error) && !self->m_failureReported) {
      self->m_failureReported = true;
      std::fprintf(stderr, "pimsel: logind's idle inhibitors unavailable: %s\n",
                   takeDBusErrorMessage(error).c_str());
    } else {
      g_error_free(error);
    }
    return;
  }
  self->m_failureReported = false;
  GVariantIter* entries = nullptr;
  g_variant_get(reply, "(a(ssssuu))", &entries);
  const gchar *what, *who, *why, *mode;
  guint32 uid = 0, pid = 0;
  // The & formats borrow the strings from the reply, which must therefore outlive the loop.
  while (g_variant_iter_next(entries, "(&s&s&s&suu)", &what, &who, &why, &mode, &uid, &pid)) {
    // For uid 1000 and pid 4242 this is "1000:4242", so the id also depends on who holds the
    // inhibitor, not just on its texts.
    const std::string ids = std::to_string(uid) + ":" + std::to_string(pid);
    self->m_inhibitors.push_back(IdleInhibitor{
        .id = inhibitorId({"logind", what, who, why, mode, ids}),
        .keepsDisplayAwake = holdsOff(what, "idle"),
        .reason = why,
        .holder = who,
        .processName = processNameOf(static_cast<pid_t>(pid)),
    });
  }
  g_variant_iter_free(entries);
  g_variant_unref(reply);
}

}  // namespace pimsel
