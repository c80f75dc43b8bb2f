/*
 * Finds one source for the user's idle time and answers from it. The constructor sets up the
 * candidates side by side, and choose() looks at their states whenever someone asks. It prefers
 * Wayland, then Mutter, the screen saver, X11 and logind, in that order, and keeps its choice once
 * made. Until then current() falls back to X11 if there is one, or to no source, which reads as an
 * idle time of 0.
 */
#include "platform/linux/DesktopIdleMonitor.h"

#include <utility>

namespace pimsel {

namespace {

constexpr const char* mutterName = "org.gnome.Mutter.IdleMonitor";
constexpr const char* screenSaverName = "org.freedesktop.ScreenSaver";
constexpr const char* logindName = "org.freedesktop.login1";

// Services that have not answered by then count as absent.
constexpr double decideAfterSeconds = 5;
// How old an asked-for answer may grow before it is asked for again.
constexpr double screenSaverRefreshSeconds = 5;
constexpr double logindRefreshSeconds = 10;

// The screen saver's idle time. KDE, the main desktop that offers it, answers in
// milliseconds, though the method's name suggests seconds.
std::optional<double> screenSaverIdle(GVariant* reply) {
  // A reply of 90000 gives 90.0 seconds. The question's reply type "(u)" matches this format.
  guint32 milliseconds = 0;
  g_variant_get(reply, "(u)", &milliseconds);
  return static_cast<double>(milliseconds) / 1000.0;
}

// CachedIdleAnswer tries these in order until one is answered, so the second path matters only
// where the first fails.
std::vector<CachedIdleAnswer::Question> screenSaverQuestions() {
  std::vector<CachedIdleAnswer::Question> questions;
  // Desktops serve the interface at either path.
  for (const char* path : {"/org/freedesktop/ScreenSaver", "/ScreenSaver"}) {
    questions.push_back({screenSaverName, path, "org.freedesktop.ScreenSaver", "GetSessionIdleTime",
                         nullptr, "(u)", screenSaverIdle});
  }
  return questions;
}

// logind's session hint: idle since a moment on the wall clock, in microseconds, or not idle.
std::optional<double> logindIdle(GVariant* reply) {
  GVariant* properties = nullptr;
  g_variant_get(reply, "(@a{sv})", &properties);
  gboolean idle = FALSE;
  guint64 sinceUs = 0;
  // A property that is missing or has another type makes the lookup fail. The reply then counts as
  // unusable instead of as an idle time of 0.
  const bool complete = g_variant_lookup(properties, "IdleHint", "b", &idle) &&
                        g_variant_lookup(properties, "IdleSinceHint", "t", &sinceUs);
  g_variant_unref(properties);
  if (!complete) return std::nullopt;
  // Before logind calls the session idle there is no finer answer: the result is 0 even if the
  // last input was minutes ago.
  if (!idle) return 0.0;
  const double seconds = static_cast<double>(g_get_real_time()) / G_USEC_PER_SEC -
                         static_cast<double>(sinceUs) / G_USEC_PER_SEC;
  // If the clock reads 1000 s and the hint says 940,000,000 µs, the answer is 60 s. A wall clock
  // set back after the hint would give a negative time, which becomes 0.
  return seconds > 0 ? seconds : 0.0;
}

// GetAll brings both hints in one reply, so they belong to the same moment. The parameters come
// from a function because a call consumes its floating variant, and each new question needs a
// fresh one.
std::vector<CachedIdleAnswer::Question> logindQuestions() {
  // The "auto" alias names the caller's session, or the user's graphical one.
  return {{logindName, "/org/freedesktop/login1/session/auto", "org.freedesktop.DBus.Properties",
           "GetAll", [] { return g_variant_new("(s)", "org.freedesktop.login1.Session"); },
           "(a{sv})", logindIdle}};
}

}  // namespace

// X11 counts only if the caller says so and also passes a monitor, so m_x11 is never used while
// null. `notifyAfter` matters only in builds with Wayland support.
DesktopIdleMonitor::DesktopIdleMonitor(std::unique_ptr<IdleMonitor> x11, bool hasX11,
                                       std::function<void(std::string_view)> report,
                                       [[maybe_unused]] std::chrono::milliseconds notifyAfter)
    : m_x11(std::move(x11)),
      m_hasX11(hasX11 && m_x11),
      m_report(std::move(report)),
#ifdef PIMSEL_HAS_WAYLAND
      m_wayland(WaylandIdleWatch::connect(notifyAfter)),
#endif
      m_screenSaver(screenSaverQuestions(), screenSaverRefreshSeconds),
      m_logind(logindQuestions(), logindRefreshSeconds),
      m_sessionBus(Bus::session,
                   [this](GDBusConnection* connection) {
                     m_screenSaver.start(connection);
                     // The monitor's watches live with gnome-shell: set them up again each
                     // time it appears.
                     if (m_mutterNameWatch) g_bus_unwatch_name(m_mutterNameWatch);
                     // Watching the name, instead of calling Mutter directly, means m_mutter
                     // starts only where the service exists. Its id is kept so that the destructor
                     // can end the watch, whose callbacks hold `this`.
                     m_mutterNameWatch = g_bus_watch_name_on_connection(
                         connection, mutterName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                         &DesktopIdleMonitor::onMutterAppeared,
                         &DesktopIdleMonitor::onMutterVanished, this, nullptr);
                   }),
      m_systemBus(Bus::system, [this](GDBusConnection* connection) { m_logind.start(connection); }),
      m_hasSessionBus(!AsyncBusLink::addressOf(Bus::session).empty()),
      m_hasSystemBus(!AsyncBusLink::addressOf(Bus::system).empty()),
      m_startedAt(monotonicSeconds()) {
}

DesktopIdleMonitor::~DesktopIdleMonitor() {
  if (m_mutterNameWatch) g_bus_unwatch_name(m_mutterNameWatch);
}

void DesktopIdleMonitor::onMutterAppeared(GDBusConnection* connection, const gchar*,
                                          const gchar* owner, gpointer data) {
  auto* self = static_cast<DesktopIdleMonitor*>(data);
  // The same owner means the watches set up there still stand. A restarted shell has a new unique
  // name, say ":1.85" after ":1.20", and needs them set up again.
  if (owner && self->m_mutterOwner == owner) return;
  self->m_mutterOwner = owner ? owner : "";
  self->m_mutter.start(connection);
}

void DesktopIdleMonitor::onMutterVanished(GDBusConnection*, const gchar*, gpointer data) {
  auto* self = static_cast<DesktopIdleMonitor*>(data);
  // Forgetting the owner makes the next appearance count as new, whatever name it has.
  self->m_mutterOwner.clear();
  self->m_mutter.vanished();
}

DesktopIdleMonitor::Source DesktopIdleMonitor::current() {
  // While the choice is open, a working X11 counter already answers. Without one the user counts
  // as active, so nothing happens too early on account of a slow service.
  return choose().value_or(m_hasX11 ? Source::x11 : Source::none);
}

bool DesktopIdleMonitor::idleLongerThan(double seconds) {
  // Only the X11 counter costs a round trip, and it may know the answer without one.
  if (current() == Source::x11) return m_x11->idleLongerThan(seconds);
  // With no source this compares 0, so it is false for any limit from 0 up.
  return userIdleSeconds() > seconds;
}

double DesktopIdleMonitor::userIdleSeconds() {
  switch (current()) {
    case Source::waylandIdleNotify:
    case Source::kdeIdle:
      // m_wayland is not null here: choose() picks these two sources only after reading a state
      // from it.
      return m_wayland->idleSeconds();
    case Source::mutter:
      return m_mutter.idleSeconds();
    case Source::screenSaver:
      return m_screenSaver.idleSeconds();
    case Source::x11:
      return m_x11->userIdleSeconds();
    case Source::logind:
      return m_logind.idleSeconds();
    case Source::none:
      break;
  }
  return 0;
}

void DesktopIdleMonitor::retryIfDisconnected() {
  m_sessionBus.connection();
  m_systemBus.connection();
}

// The texts complete the report "idle time from …", which is why the last one begins with
// "nowhere".
const char* DesktopIdleMonitor::nameOf(Source source) {
  switch (source) {
    case Source::waylandIdleNotify:
      return "the Wayland compositor's idle notifications (ext-idle-notify-v1)";
    case Source::kdeIdle:
      return "the Wayland compositor's idle notifications (org_kde_kwin_idle)";
    case Source::mutter:
      return "GNOME's idle monitor (org.gnome.Mutter.IdleMonitor)";
    case Source::screenSaver:
      return "the screen saver (org.freedesktop.ScreenSaver)";
    case Source::x11:
      return "the X11 screen-saver counter";
    case Source::logind:
      return "logind's idle hint";
    case Source::none:
      break;
  }
  return "nowhere: the pet never falls asleep for want of input";
}

// Gives nothing while a better candidate may still answer. Once the wait is over no state is left
// as asking, so the first call after that decides.
std::optional<DesktopIdleMonitor::Source> DesktopIdleMonitor::choose() {
  if (m_chosen) return m_chosen;
  const bool waitedEnough = monotonicSeconds() - m_startedAt > decideAfterSeconds;
  // A service still silent when the wait is over counts as absent.
  auto stateOf = [waitedEnough](bool hasBus, IdleSourceState state) {
    // Without a bus address the service could never answer, so there is no point in waiting the 5
    // seconds for it.
    if (!hasBus) return IdleSourceState::silent;
    if (state == IdleSourceState::asking && waitedEnough) return IdleSourceState::silent;
    return state;
  };
  std::optional<Source> chosen;
  const IdleSourceState wayland =
      m_wayland ? stateOf(true, m_wayland->state()) : IdleSourceState::silent;
  const IdleSourceState mutter = stateOf(m_hasSessionBus, m_mutter.state());
  const IdleSourceState saver = stateOf(m_hasSessionBus, m_screenSaver.state());
  const IdleSourceState logind = stateOf(m_hasSystemBus, m_logind.state());
  // An undecided candidate holds back all those below it, even ones that have already answered.
  // The choice therefore follows the preference and not whichever reply comes first.
  if (wayland == IdleSourceState::asking) return std::nullopt;
  if (wayland == IdleSourceState::answers) {
    chosen = m_wayland->protocol() == WaylandIdleWatch::Protocol::idleNotify
                 ? Source::waylandIdleNotify
                 : Source::kdeIdle;
  } else if (mutter == IdleSourceState::asking) {
    return std::nullopt;
  } else if (mutter == IdleSourceState::answers) {
    chosen = Source::mutter;
  } else if (saver == IdleSourceState::asking) {
    return std::nullopt;
  } else if (saver == IdleSourceState::answers) {
    chosen = Source::screenSaver;
  } else if (m_hasX11) {
    // X11 is taken without waiting for logind, whose hint is coarser; logind is considered only
    // where there is no X11.
    chosen = Source::x11;
  } else if (logind == IdleSourceState::asking) {
    return std::nullopt;
  } else {
    chosen = logind == IdleSourceState::answers ? Source::logind : Source::none;
  }
  // Final from here on: a service that answers later, say after 8 seconds, no longer changes the
  // source, and the report is made once.
  m_chosen = chosen;
  if (m_report) m_report(std::string("idle time from ") + nameOf(*chosen));
  return m_chosen;
}

}  // namespace pimsel
