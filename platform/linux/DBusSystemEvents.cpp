/*
 * Turns D-Bus signals into calls of the stored hook, lock and wake handlers. Hook signals arrive
 * through a reader of their own; lock and wake use a session link and a system link. A subscribe
 * method stores its handler and then asks for the connection. resubscribe() builds a link's
 * subscriptions from the stored handlers, at once on a live link or from connected() when it
 * opens, so the handlers can be set in any order. Logind's lock signals count only once a lookup
 * has found our session's path: name watch, then Id, then object path.
 */
#include "platform/linux/DBusSystemEvents.h"

#include "platform/linux/BusConnection.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace pimsel {

namespace {

constexpr const char* logindName = "org.freedesktop.login1";
constexpr const char* logindPath = "/org/freedesktop/login1";
constexpr const char* logindManager = "org.freedesktop.login1.Manager";
constexpr const char* logindSession = "org.freedesktop.login1.Session";
constexpr const char* screenSaverSuffix = ".ScreenSaver";
// The screen savers' interfaces, one match rule each: a rule on the member alone would wake the
// pet for every other program's ActiveChanged (media players, input methods, …).
constexpr const char* screenSaverInterfaces[] = {
    "org.freedesktop.ScreenSaver",  // KDE, LXQt, xscreensaver's bridge
    "org.gnome.ScreenSaver",        // GNOME, Pantheon, Phosh
    "org.cinnamon.ScreenSaver",     // Cinnamon
    "org.mate.ScreenSaver",         // MATE
    "org.xfce.ScreenSaver",         // Xfce
};

// Bounds on every blocking step, so a bus or logind that hangs costs at most a second or two.
constexpr std::chrono::milliseconds connectTimeout{1000};
// Applies to each of the two calls of a session lookup, so a lookup can take up to about 2 × 1000
// ms.
constexpr int callTimeoutMs = 1000;

}  // namespace

DBusSystemEvents::~DBusSystemEvents() {
  // A cancelled call still runs its callback later from the main context, when this object is
  // gone. onSessionId() and onSessionPath() recognise that by the error and leave their `self`
  // pointer alone.
  if (m_lookup) {
    g_cancellable_cancel(m_lookup);
    g_object_unref(m_lookup);
  }
  unwatchLogind();
  m_hookReader.reset();
  dropConnection(m_session);
  dropConnection(m_system);
}

bool DBusSystemEvents::settled() const {
  // An open reader the bus has not accepted yet is still connecting. A closed one has failed and
  // waits for a retry, so it does not count as pending.
  const bool hookReaderPending = m_hookReader && m_hookReader->open() && !m_hookReader->accepted();
  return !m_session.pending && !m_system.pending && !m_lookup && !hookReaderPending;
}

// Replaces any earlier hook subscription. True means that a bus address is known and an attempt
// has begun, not that the bus has accepted the connection.
bool DBusSystemEvents::subscribeHookSignals(const std::string& prefix,
                                            const std::vector<std::string>& names,
                                            HookHandler handler) {
  m_hookPrefix = prefix;
  // A signal's full name is its interface, a dot and its member.
  m_hookInterface = prefix;
  // With the prefix "a.b." the match rule needs the interface "a.b", while the handler later gets
  // "a.b." + "Stop" = "a.b.Stop". Just one trailing dot is removed.
  if (!m_hookInterface.empty() && m_hookInterface.back() == '.') m_hookInterface.pop_back();
  m_hookNames = std::unordered_set<std::string>(names.begin(), names.end());
  m_hookHandler = std::move(handler);
  // The match rule is fixed when the reader connects, so even an open reader must go: it would
  // keep listening for the former interface.
  m_hookReader.reset();
  return ensureHookReader();
}

bool DBusSystemEvents::ensureHookReader() {
  if (m_hookReader && m_hookReader->open()) return true;
  // Has to happen before hookReaderLost() can be called below. That method asks the reader whether
  // it was accepted, and an old accepted one would silence the failure of this new attempt.
  m_hookReader.reset();
  std::string error;
  const std::optional<std::string> address = busAddress(Bus::session, error);
  if (!address) {
    hookReaderLost(error);
    return false;
  }
  // Member names are checked on arrival: one match rule serves every hook name.
  const std::string rule = "type='signal',interface='" + m_hookInterface + "'";
  m_hookReader = BusSignalReader::connect(
      *address, "session", {rule}, connectTimeout,
      [this](GDBusMessage* signal) { hookSignal(signal); },
      [this](const std::string& why) { hookReaderLost(why); });
  return true;
}

void DBusSystemEvents::hookReaderLost(const std::string& why) {
  // A connection the bus had taken in and that closed later is quiet: the retry says so if
  // the bus is really gone.
  if (m_hookReader && m_hookReader->accepted()) {
    // Arms the message again. If an accepted connection closes and the retries then fail, the loss
    // itself is silent, the first failed retry prints a line and the later ones print nothing.
    m_hookFailureReported = false;
    return;
  }
  if (m_hookFailureReported) return;
  std::fprintf(stderr, "pimsel: hook signals unavailable: %s\n", why.c_str());
  m_hookFailureReported = true;
}

// Needs both buses, and either can be missing without stopping the other. ensureConnected() also
// returns true while a connection is only on its way, hence the second check: a live link is
// subscribed here, a pending one by connected().
void DBusSystemEvents::subscribeScreenLock(std::function<void(bool)> handler) {
  m_lockHandler = std::move(handler);
  if (ensureConnected(m_session, "screen saver lock events") && isAlive(m_session))
    resubscribe(m_session);
  if (ensureConnected(m_system, "logind lock and wake events") && isAlive(m_system))
    resubscribe(m_system);
}

void DBusSystemEvents::subscribeWake(std::function<void()> handler) {
  m_wakeHandler = std::move(handler);
  // The system link may already carry the lock subscriptions. Renewing the whole set adds the wake
  // signal without doubling those.
  if (ensureConnected(m_system, "logind lock and wake events") && isAlive(m_system))
    resubscribe(m_system);
}

void DBusSystemEvents::retryIfDisconnected() {
  // A connection that opens subscribes when it arrives.
  if (m_hookHandler) ensureHookReader();
  // The empty text never shows: the subscribe call has already filled lostWhat, and
  // ensureConnected() sets it only while it is empty.
  if (m_lockHandler && !isAlive(m_session)) ensureConnected(m_session, "");
  if ((m_lockHandler || m_wakeHandler) && !isAlive(m_system)) ensureConnected(m_system, "");
  // Covers a lookup that failed although logind is there, since its name will not appear a second
  // time to start another. findLogindSession() ignores the call while a lookup is out.
  if (m_lockHandler && isAlive(m_system) && m_logindPresent && m_logindSession.empty())
    findLogindSession();
}

bool DBusSystemEvents::isAlive(const BusLink& link) {
  return link.connection && !g_dbus_connection_is_closed(link.connection.get());
}

bool DBusSystemEvents::ensureConnected(BusLink& link, const char* lostWhat) {
  if (link.lostWhat.empty()) link.lostWhat = lostWhat;
  if (isAlive(link) || link.pending) return true;
  // A connection that has closed is still held with its subscription ids. Both must go before a
  // new one arrives, because the ids mean something only on the connection that gave them.
  dropConnection(link);
  std::string error;
  link.pending = connectToBusLater(
      link.bus, connectTimeout,
      [this, &link](ConnectionPtr connection, const std::string& why) {
        connected(link, std::move(connection), why);
      },
      error);
  // No pending attempt means it could not even begin, and `error` says why. Failures after this
  // point come through connected() instead.
  if (!link.pending) {
    reportFailure(link, error);
    return false;
  }
  return true;
}

void DBusSystemEvents::connected(BusLink& link, ConnectionPtr connection,
                                 const std::string& error) {
  // Must be cleared on failure as well: ensureConnected() takes a pending attempt as reason enough
  // not to start another, and settled() would stay false.
  link.pending.reset();
  if (!connection) {
    reportFailure(link, error);
    return;
  }
  link.connection = std::move(connection);
  // A later outage is a new cause and gets its own line.
  link.failureReported = false;
  resubscribe(link);
}

void DBusSystemEvents::reportFailure(BusLink& link, const std::string& error) {
  // The hook signals' connection speaks for the session bus when there is one: one line per
  // cause.
  if (link.bus == Bus::session && m_hookHandler) link.failureReported = true;
  if (link.failureReported) return;
  std::fprintf(stderr, "pimsel: %s unavailable: %s\n", link.lostWhat.c_str(), error.c_str());
  link.failureReported = true;
}

// Works on an empty link too, so it serves both the destructor and the start of a new attempt. The
// name watch and the subscriptions end while the connection is still held, since they belong to
// it.
void DBusSystemEvents::dropConnection(BusLink& link) {
  if (link.bus == Bus::system) unwatchLogind();
  link.pending.reset();
  if (link.connection) {
    for (guint id : link.subscriptions) {
      g_dbus_connection_signal_unsubscribe(link.connection.get(), id);
    }
  }
  link.subscriptions.clear();
  link.connection.reset();
}

// Expects a link that has a connection. The old set is removed first because this runs again for
// every new handler, and a signal subscribed twice would call back twice.
void DBusSystemEvents::resubscribe(BusLink& link) {
  for (guint id : link.subscriptions) {
    g_dbus_connection_signal_unsubscribe(link.connection.get(), id);
  }
  link.subscriptions.clear();
  GDBusConnection* connection = link.connection.get();
  // A null argument matches anything. `this` is passed without a reference, so the subscriptions
  // must be removed before the object goes.
  auto add = [&](const char* sender, const char* interface, const char* member, const char* path,
                 const char* arg0, GDBusSignalCallback callback) {
    link.subscriptions.push_back(
        g_dbus_connection_signal_subscribe(connection, sender, interface, member, path, arg0,
                                           G_DBUS_SIGNAL_FLAGS_NONE, callback, this, nullptr));
  };
  if (link.bus == Bus::session) {
    if (m_lockHandler) {
      // No sender is given, since the program that owns the screen saver differs between desktops.
      // onScreenSaverSignal() checks the interface and the argument itself.
      for (const char* interface : screenSaverInterfaces)
        add(nullptr, interface, "ActiveChanged", nullptr, nullptr, onScreenSaverSignal);
    }
    return;
  }
  // Only the real logind may speak for it: GDBus drops these from anyone not owning the name.
  if (m_wakeHandler) {
    add(logindName, logindManager, "PrepareForSleep", logindPath, nullptr, onPrepareForSleep);
  }
  if (m_lockHandler) {
    // Any session's path matches here and the callback keeps only ours, so the subscription
    // can stand before our session is known.
    add(logindName, logindSession, nullptr, nullptr, nullptr, onLogindSessionSignal);
    // The first argument of PropertiesChanged is the interface whose properties changed. Matching
    // on it keeps out logind's changes to users, seats and its manager.
    add(logindName, "org.freedesktop.DBus.Properties", "PropertiesChanged", nullptr, logindSession,
        onLogindSessionSignal);
    // Only the lock needs our session's path; PrepareForSleep comes from the manager's fixed path,
    // so wake alone starts no watch.
    watchLogind(connection);
  }
}

// GIO calls one of the two callbacks soon after the watch begins, even if nothing changes on the
// bus. That first call sets m_logindPresent, which unwatchLogind() has just put back to false.
void DBusSystemEvents::watchLogind(GDBusConnection* connection) {
  unwatchLogind();
  m_logindWatch =
      g_bus_watch_name_on_connection(connection, logindName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                     onLogindAppeared, onLogindVanished, this, nullptr);
}

// Can be called repeatedly: 0 stands for no watch, and the destructor comes here directly and
// again through dropConnection().
void DBusSystemEvents::unwatchLogind() {
  if (m_logindWatch) g_bus_unwatch_name(m_logindWatch);
  m_logindWatch = 0;
  m_logindPresent = false;
}

void DBusSystemEvents::onLogindAppeared(GDBusConnection*, const gchar*, const gchar*,
                                        gpointer self) {
  auto* events = static_cast<DBusSystemEvents*>(self);
  events->m_logindPresent = true;
  if (events->m_logindSession.empty()) events->findLogindSession();
}

void DBusSystemEvents::onLogindVanished(GDBusConnection*, const gchar*, gpointer self) {
  auto* events = static_cast<DBusSystemEvents*>(self);
  events->m_logindPresent = false;
  // With the session's path already known, logind going away is not reported, and the path is kept
  // for its return.
  if (events->m_logindSession.empty())
    events->logindSessionFailed(std::string("no logind session: ") + logindName +
                                " is not on the system bus");
}

void DBusSystemEvents::findLogindSession() {
  if (m_lookup) return;  // one lookup at a time
  // Also marks the lookup as being out: it holds off a second one and keeps settled() false until
  // the last step clears it.
  m_lookup = g_cancellable_new();
  // logind never signals on the "auto" alias itself, only on the session's own path.
  g_dbus_connection_call(m_system.connection.get(), logindName,
                         "/org/freedesktop/login1/session/auto", "org.freedesktop.DBus.Properties",
                         "Get", g_variant_new("(ss)", logindSession, "Id"), G_VARIANT_TYPE("(v)"),
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, callTimeoutMs, m_lookup, onSessionId,
                         this);
}

// Ends a lookup at whichever step it failed. Clearing m_lookup lets retryIfDisconnected() try
// again, and the flag keeps those repeats from printing the same trouble on each tick.
void DBusSystemEvents::logindSessionFailed(const std::string& why) {
  g_clear_object(&m_lookup);
  if (m_logindSessionReported) return;
  std::fprintf(stderr, "pimsel: logind lock events unavailable: %s\n", why.c_str());
  m_logindSessionReported = true;
}

void DBusSystemEvents::onSessionId(GObject* source, GAsyncResult* result, gpointer self) {
  GError* error = nullptr;
  GVariant* reply =
      g_dbus_connection_call_finish(reinterpret_cast<GDBusConnection*>(source), result, &error);
  // Must come before any use of `self`, which may be a destroyed object when the call was
  // cancelled.
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
    g_error_free(error);
    return;  // the events are gone: touch nothing
  }
  auto* events = static_cast<DBusSystemEvents*>(self);
  if (!reply)
    return events->logindSessionFailed("no logind session: " + takeDBusErrorMessage(error));
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  // The text belongs to `value`, so it is copied before the variant is released. An Id of another
  // type becomes an empty string and ends as a failure below.
  std::string id = g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)
                       ? g_variant_get_string(value, nullptr)
                       : std::string();
  g_variant_unref(value);
  g_variant_unref(reply);
  if (id.empty()) return events->logindSessionFailed("no logind session: it has no Id");
  // Second step, from the Id to the object path. It passes on the same cancellable, so the
  // destructor can stop the lookup at either step.
  g_dbus_connection_call(reinterpret_cast<GDBusConnection*>(source), logindName, logindPath,
                         logindManager, "GetSession", g_variant_new("(s)", id.c_str()),
                         G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, callTimeoutMs,
                         events->m_lookup, onSessionPath, self);
}

void DBusSystemEvents::onSessionPath(GObject* source, GAsyncResult* result, gpointer self) {
  GError* error = nullptr;
  GVariant* reply =
      g_dbus_connection_call_finish(reinterpret_cast<GDBusConnection*>(source), result, &error);
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
    g_error_free(error);
    return;
  }
  auto* events = static_cast<DBusSystemEvents*>(self);
  if (!reply)
    return events->logindSessionFailed("no logind session: " + takeDBusErrorMessage(error));
  const gchar* path = nullptr;
  g_variant_get(reply, "(&o)", &path);
  // "&o" only borrows the path from `reply`, so it is copied into the member before the reply is
  // released.
  events->m_logindSession = path;
  g_variant_unref(reply);
  g_clear_object(&events->m_lookup);
  events->m_logindSessionReported = false;
}

// When a screen saver sends ActiveChanged(true) and logind then sets LockedHint to true, the
// handler runs once. The state starts as unlocked, so a first report of "unlocked" is swallowed.
void DBusSystemEvents::reportLock(bool locked) {
  // Several sources tell of the same lock; only a change of state is news.
  if (locked == m_locked) return;
  m_locked = locked;
  if (m_lockHandler) m_lockHandler(locked);
}

void DBusSystemEvents::hookSignal(GDBusMessage* signal) {
  const char* interface = g_dbus_message_get_interface(signal);
  const char* member = g_dbus_message_get_member(signal);
  // The match rule covers the whole interface, so members outside the subscribed names do arrive
  // and are dropped here.
  if (!interface || !member || m_hookInterface != interface || !m_hookNames.contains(member))
    return;
  GVariant* parameters = g_dbus_message_get_body(signal);
  // The arguments, each optional: the session id, the moment of the hook event, the tool use
  // id and the window the session runs in. A signal without them, or with arguments of
  // another shape, tells nothing.
  HookSignalOrigin origin;
  const gsize count = parameters ? g_variant_n_children(parameters) : 0;
  // Arguments are judged by position and type, each on its own: ("abc", 0.0) sets the session and
  // leaves the moment unset. Arguments after the fourth are ignored, and a signal with none still
  // reaches the handler.
  for (gsize i = 0; i < count && i < 4; ++i) {
    GVariant* argument = g_variant_get_child_value(parameters, i);
    const bool isString = g_variant_is_of_type(argument, G_VARIANT_TYPE_STRING);
    if (i == 0 && isString) origin.session = g_variant_get_string(argument, nullptr);
    if (i == 1 && g_variant_is_of_type(argument, G_VARIANT_TYPE_DOUBLE)) {
      const double moment = g_variant_get_double(argument);
      if (std::isfinite(moment) && moment > 0) origin.sentAt = moment;  // 0: not known
    }
    if (i == 2 && isString) origin.toolUseId = g_variant_get_string(argument, nullptr);
    // 0 is X11's None: no window.
    if (i == 3 && g_variant_is_of_type(argument, G_VARIANT_TYPE_UINT64)) {
      if (const guint64 window = g_variant_get_uint64(argument)) origin.window = window;
    }
    g_variant_unref(argument);
  }
  if (m_hookHandler) m_hookHandler(m_hookPrefix + member, origin);
}

void DBusSystemEvents::onScreenSaverSignal(GDBusConnection*, const gchar*, const gchar*,
                                           const gchar* interface, const gchar*,
                                           GVariant* parameters, gpointer self) {
  std::string_view name = interface ? interface : "";
  std::string_view suffix = screenSaverSuffix;
  if (name.size() <= suffix.size() || !name.ends_with(suffix)) return;
  // The type is checked first because g_variant_get() must be given a format that fits the value,
  // and any program on the session bus can send this signal.
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
  gboolean active = FALSE;
  g_variant_get(parameters, "(b)", &active);
  static_cast<DBusSystemEvents*>(self)->reportLock(active);
}

void DBusSystemEvents::onLogindSessionSignal(GDBusConnection*, const gchar*, const gchar* path,
                                             const gchar*, const gchar* member,
                                             GVariant* parameters, gpointer self) {
  auto* events = static_cast<DBusSystemEvents*>(self);
  // Signals of other users' sessions arrive here as well. Until the lookup has found our path, all
  // of them are dropped.
  if (events->m_logindSession.empty() || events->m_logindSession != path) return;
  std::string_view name = member;
  if (name == "Lock" || name == "Unlock") {
    events->reportLock(name == "Lock");
    return;
  }
  if (name != "PropertiesChanged" ||
      !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) {
    return;
  }
  GVariant* changed = g_variant_get_child_value(parameters, 1);
  gboolean locked = FALSE;
  // Fails when LockedHint is not among the changed properties, as when only IdleHint changed. The
  // lock state then stays as it was.
  bool found = g_variant_lookup(changed, "LockedHint", "b", &locked);
  g_variant_unref(changed);
  if (found) events->reportLock(locked);
}

void DBusSystemEvents::onPrepareForSleep(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                         const gchar*, GVariant* parameters, gpointer self) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
  gboolean goingToSleep = TRUE;
  g_variant_get(parameters, "(b)", &goingToSleep);
  auto* events = static_cast<DBusSystemEvents*>(self);
  // logind sends true before the machine sleeps and false after it has resumed; only the second is
  // a wake.
  if (!goingToSleep && events->m_wakeHandler) events->m_wakeHandler();
}

}  // namespace pimsel
