/*
 * Keeps a list of inhibitors read from the power manager's policy agent by asynchronous calls on
 * the session bus. A reading asks for the list, then, unless it is empty, asks whether the screen
 * is held, and only after that replaces the list handed out. One reading runs at a time; changes
 * announced meanwhile lead to a single further one. The callbacks get a plain pointer to the
 * object, so the cancellable tells them when it is gone.
 */
#include "platform/linux/PowerDevilInhibitions.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>

#include "platform/linux/BusConnection.h"
#include "platform/linux/InhibitorId.h"

namespace pimsel {

namespace {

constexpr const char* agentName = "org.kde.Solid.PowerManagement.PolicyAgent";
constexpr const char* agentPath = "/org/kde/Solid/PowerManagement/PolicyAgent";
constexpr int callTimeoutMs = 1000;
// PolicyAgent's ChangeScreenSettings: what an inhibition that keeps the screen on holds off.
constexpr std::uint32_t screenPolicy = 4;

// Errors that mean the service is absent or the connection closed; they are dropped without a
// message.
bool quietFailure(const GError* error) {
  return g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
         g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CLOSED);
}

}  // namespace

PowerDevilInhibitions::PowerDevilInhibitions()
    : m_cancellable(g_cancellable_new()),
      m_watch(
          Bus::session, agentName, {{agentName, "InhibitionsChanged", agentPath}},
          [this](GDBusConnection* connection, const char*, GVariant*) { ask(connection); },
          [this] { m_inhibitors.clear(); }) {}

PowerDevilInhibitions::~PowerDevilInhibitions() {
  // A pending call still delivers its callback later, but with a cancelled error, and the
  // callbacks return on that before using their pointer to this object.
  g_cancellable_cancel(m_cancellable);
  g_object_unref(m_cancellable);
}

const std::vector<IdleInhibitor>& PowerDevilInhibitions::current() {
  if (!m_watch.connection()) m_inhibitors.clear();
  return m_inhibitors;
}

void PowerDevilInhibitions::ask(GDBusConnection* connection) {
  if (m_asking) {
    // The list may change after the running call was answered.
    m_askAgain = true;
    return;
  }
  m_asking = true;
  m_askAgain = false;
  g_dbus_connection_call(connection, agentName, agentPath, agentName, "ListInhibitions", nullptr,
                         G_VARIANT_TYPE("(a(ss))"), G_DBUS_CALL_FLAGS_NO_AUTO_START, callTimeoutMs,
                         m_cancellable, &PowerDevilInhibitions::onList, this);
}

void PowerDevilInhibitions::onList(GObject* source, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
    g_error_free(error);  // the reader is gone: touch nothing
    return;
  }
  auto* self = static_cast<PowerDevilInhibitions*>(data);
  self->m_reading.clear();
  if (!reply) {
    // Other failures are printed once; the flag is lowered again only when a list arrives.
    if (!quietFailure(error) && !self->m_failureReported) {
      self->m_failureReported = true;
      std::fprintf(stderr, "pimsel: the power manager's inhibitions unavailable: %s\n",
                   takeDBusErrorMessage(error).c_str());
    } else {
      g_error_free(error);
    }
  } else {
    self->m_failureReported = false;
    std::map<std::pair<std::string, std::string>, int> seen;
    GVariantIter* entries = nullptr;
    g_variant_get(reply, "(a(ss))", &entries);
    const gchar *app = nullptr, *reason = nullptr;
    // `&s` lends pointers into the reply instead of copying, so the reply is released only after
    // the loop.
    while (g_variant_iter_next(entries, "(&s&s)", &app, &reason)) {
      // Counts the equal entries before this one: two with the same application and reason get
      // places 0 and 1, which keeps the input of their ids distinct.
      const int place = seen[{app, reason}]++;
      self->m_reading.push_back(IdleInhibitor{
          .id = inhibitorId({"powerdevil", app, reason, std::to_string(place)}),
          .keepsDisplayAwake = false,
          .reason = reason,
          .holder = app,
          .processName = {},
      });
    }
    g_variant_iter_free(entries);
    g_variant_unref(reply);
    if (!self->m_reading.empty()) {
      // The list does not tell which inhibitions keep the screen on; the agent tells whether any
      // does.
      g_dbus_connection_call(G_DBUS_CONNECTION(source), agentName, agentPath, agentName,
                             "HasInhibition", g_variant_new("(u)", screenPolicy),
                             G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, callTimeoutMs,
                             self->m_cancellable, &PowerDevilInhibitions::onScreenHeld, self);
      // `m_asking` stays set here, so a change announced now cannot start a reading that clears
      // `m_reading` before the second answer.
      return;
    }
  }
  // Reached after a failure too, with `m_reading` empty, so old inhibitors do not outlive a failed
  // reading.
  self->finishReading(G_DBUS_CONNECTION(source));
}

void PowerDevilInhibitions::onScreenHeld(GObject* source, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
    g_error_free(error);
    return;
  }
  if (error) g_error_free(error);
  auto* self = static_cast<PowerDevilInhibitions*>(data);
  // Stays false if the call failed: the inhibitors are still listed, but none as keeping the
  // display awake.
  gboolean held = FALSE;
  if (reply) {
    g_variant_get(reply, "(b)", &held);
    g_variant_unref(reply);
  }
  for (IdleInhibitor& inhibitor : self->m_reading)
    inhibitor.keepsDisplayAwake = held != FALSE;
  self->finishReading(G_DBUS_CONNECTION(source));
}

void PowerDevilInhibitions::finishReading(GDBusConnection* connection) {
  // Must be lowered before `ask` below, which would otherwise just set `m_askAgain` and return,
  // with no call left to act on it.
  m_asking = false;
  m_inhibitors = std::move(m_reading);
  m_reading.clear();
  if (m_askAgain) ask(connection);
}

}  // namespace pimsel
