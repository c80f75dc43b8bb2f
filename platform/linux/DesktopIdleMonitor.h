#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/IdleMonitor.h"
#include "platform/linux/AsyncBusLink.h"
#include "platform/linux/CachedIdleAnswer.h"
#include "platform/linux/MutterIdleWatch.h"
#include "platform/linux/wayland/WaylandIdleWatch.h"

namespace pimsel {

// The user's idle time from the best source the desktop offers, in this order: the Wayland
// compositor's idle notifications (which see every input), GNOME's idle monitor (its watches), the
// screen saver's GetSessionIdleTime (KDE and others), the X11 screen-saver counter, which sees only
// input to X11 windows, and last logind's coarse IdleHint. The bus services are asked in the
// background; until they have answered (or a few seconds have passed) the X11 counter stands in.
// Nothing here blocks the main loop or keeps a timer of its own.
class DesktopIdleMonitor final : public IdleMonitor {
 public:
  enum class Source { waylandIdleNotify, kdeIdle, mutter, screenSaver, x11, logind, none };

  // How long the seat must see no input before the compositor says so; idle time shorter than
  // that reads as none, which the pet, asleep only after minutes, never misses.
  static constexpr std::chrono::milliseconds waylandNotifyAfter{10000};

  // `x11` is asked only when chosen; `hasX11` tells whether an X display is named.
  // `report` is told once which source was chosen.
  DesktopIdleMonitor(std::unique_ptr<IdleMonitor> x11, bool hasX11,
                     std::function<void(std::string_view)> report,
                     std::chrono::milliseconds notifyAfter = waylandNotifyAfter);
  ~DesktopIdleMonitor() override;
  DesktopIdleMonitor(const DesktopIdleMonitor&) = delete;
  DesktopIdleMonitor& operator=(const DesktopIdleMonitor&) = delete;

  double userIdleSeconds() override;
  bool idleLongerThan(double seconds) override;

  // Connects again to a bus that was missing or went away. Meant for a slow tick.
  void retryIfDisconnected();

  static const char* nameOf(Source source);

 private:
  // The source to use now, once the answers are in; none while waiting for them.
  std::optional<Source> choose();
  // The chosen source, or the X11 counter (when there is a display) until the choice is made.
  Source current();
  static void onMutterAppeared(GDBusConnection* connection, const gchar* name, const gchar* owner,
                               gpointer self);
  static void onMutterVanished(GDBusConnection* connection, const gchar* name, gpointer self);

  std::unique_ptr<IdleMonitor> m_x11;
  bool m_hasX11;
  std::function<void(std::string_view)> m_report;
  std::unique_ptr<WaylandIdleWatch> m_wayland;  // none without a compositor
  MutterIdleWatch m_mutter;
  CachedIdleAnswer m_screenSaver;
  CachedIdleAnswer m_logind;
  AsyncBusLink m_sessionBus;
  AsyncBusLink m_systemBus;
  guint m_mutterNameWatch = 0;
  std::string m_mutterOwner;
  bool m_hasSessionBus;
  bool m_hasSystemBus;
  double m_startedAt;  // monotonic seconds
  std::optional<Source> m_chosen;
};

}  // namespace pimsel
