/*
 * Measures how long the user has been idle over a Wayland connection of its own, driven by events
 * from the main loop. Construction only queues requests; the registry's answers then fill in the
 * seat and the idle managers, and the sync callback after them picks a protocol and asks for one
 * notification. Idle and resumed events from either protocol set and clear a single start time,
 * from which the idle seconds are computed on demand. Losing the connection turns the state
 * silent, and the protocol objects stay until destruction.
 */
#include "platform/linux/wayland/WaylandIdleWatch.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "ext-idle-notify-v1-client.h"
#include "kde-idle-client.h"
#include "platform/linux/wayland/WaylandDisplaySource.h"

namespace pimsel {
namespace {

class Watch final : public WaylandIdleWatch {
 public:
  // A threshold of zero or less becomes 1 ms. No event is dispatched in here, so the state is
  // still asking when the constructor returns.
  Watch(wl_display* display, std::chrono::milliseconds notifyAfter)
      : m_display(display),
        m_notifyAfter(static_cast<std::uint32_t>(std::max<long long>(notifyAfter.count(), 1))) {
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &registryListener, this);
    // Answered after every global has been announced.
    m_listed = wl_display_sync(m_display);
    wl_callback_add_listener(m_listed, &listedListener, this);
    m_source = std::make_unique<WaylandDisplaySource>(m_display, [this] { lost(); });
  }

  ~Watch() override {
    // The source goes first: it uses the display and its callback points at this object.
    // Disconnecting comes last, since releasing the proxies still needs the connection.
    m_source.reset();
    release();
    wl_display_disconnect(m_display);
  }

  IdleSourceState state() const override { return m_state; }
  Protocol protocol() const override { return m_protocol; }

  // The idle event comes only after the threshold has passed, so that time is added back. With a
  // threshold of 5000 ms, an event at 100 s and a reading at 130 s give 30 + 5 = 35 seconds.
  double idleSeconds() const override {
    if (m_state != IdleSourceState::answers || !m_idleSince) return 0;
    return monotonicSeconds() - *m_idleSince + m_notifyAfter / 1000.0;
  }

 private:
  static void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t) {
    auto* self = static_cast<Watch*>(data);
    const std::string_view kind = interface;
    // The first seat announced is kept; input on further seats does not count.
    if (kind == wl_seat_interface.name && !self->m_seat) {
      self->m_seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (kind == ext_idle_notifier_v1_interface.name && !self->m_notifier) {
      self->m_notifier = static_cast<ext_idle_notifier_v1*>(
          wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
    } else if (kind == org_kde_kwin_idle_interface.name && !self->m_kdeIdle) {
      self->m_kdeIdle = static_cast<org_kde_kwin_idle*>(
          wl_registry_bind(registry, name, &org_kde_kwin_idle_interface, 1));
    }
  }
  static void onGlobalRemoved(void*, wl_registry*, std::uint32_t) {}
  static constexpr wl_registry_listener registryListener = {onGlobal, onGlobalRemoved};

  static void onListed(void* data, wl_callback* callback, std::uint32_t) {
    auto* self = static_cast<Watch*>(data);
    wl_callback_destroy(callback);
    // Cleared so that release() does not destroy the callback a second time.
    self->m_listed = nullptr;
    self->ask();
  }
  static constexpr wl_callback_listener listedListener = {onListed};

  static void onIdle(void* data) {
    auto* self = static_cast<Watch*>(data);
    // A repeated idle event without a resume between keeps the earlier start.
    if (!self->m_idleSince) self->m_idleSince = monotonicSeconds();
  }
  static void onResumed(void* data) { static_cast<Watch*>(data)->m_idleSince.reset(); }

  static void onIdled(void* data, ext_idle_notification_v1*) { onIdle(data); }
  static void onNotifyResumed(void* data, ext_idle_notification_v1*) { onResumed(data); }
  static constexpr ext_idle_notification_v1_listener notificationListener = {onIdled,
                                                                             onNotifyResumed};
  static void onKdeIdle(void* data, org_kde_kwin_idle_timeout*) { onIdle(data); }
  static void onKdeResumed(void* data, org_kde_kwin_idle_timeout*) { onResumed(data); }
  static constexpr org_kde_kwin_idle_timeout_listener timeoutListener = {onKdeIdle, onKdeResumed};

  void ask() {
    if (m_seat && m_notifier) {
      m_notification =
          ext_idle_notifier_v1_get_idle_notification(m_notifier, m_notifyAfter, m_seat);
      ext_idle_notification_v1_add_listener(m_notification, &notificationListener, this);
      m_protocol = Protocol::idleNotify;
      m_state = IdleSourceState::answers;
    } else if (m_seat && m_kdeIdle) {
      m_timeout = org_kde_kwin_idle_get_idle_timeout(m_kdeIdle, m_seat, m_notifyAfter);
      org_kde_kwin_idle_timeout_add_listener(m_timeout, &timeoutListener, this);
      m_protocol = Protocol::kdeIdle;
      m_state = IdleSourceState::answers;
    } else {
      m_state = IdleSourceState::silent;
    }
    // Sends the question now instead of leaving it queued until the loop next sleeps.
    wl_display_flush(m_display);
  }

  // Runs from inside the source's own dispatch, so m_source must not be reset here: that would
  // destroy the function being executed.
  void lost() {
    m_state = IdleSourceState::silent;
    m_idleSince.reset();
  }

  // Notifications go before the managers and the seat they were made from. Each pointer may be
  // null, as the connection can end at any stage of the setup.
  void release() {
    if (m_listed) wl_callback_destroy(m_listed);
    if (m_notification) ext_idle_notification_v1_destroy(m_notification);
    if (m_timeout) org_kde_kwin_idle_timeout_release(m_timeout);
    if (m_notifier) ext_idle_notifier_v1_destroy(m_notifier);
    if (m_kdeIdle) org_kde_kwin_idle_destroy(m_kdeIdle);
    if (m_seat) wl_seat_destroy(m_seat);
    if (m_registry) wl_registry_destroy(m_registry);
    wl_display_flush(m_display);
  }

  wl_display* m_display;
  std::uint32_t m_notifyAfter;  // milliseconds
  wl_registry* m_registry = nullptr;
  wl_callback* m_listed = nullptr;
  wl_seat* m_seat = nullptr;
  ext_idle_notifier_v1* m_notifier = nullptr;
  org_kde_kwin_idle* m_kdeIdle = nullptr;
  ext_idle_notification_v1* m_notification = nullptr;
  org_kde_kwin_idle_timeout* m_timeout = nullptr;
  IdleSourceState m_state = IdleSourceState::asking;
  // Means something only once the state is answers.
  Protocol m_protocol = Protocol::idleNotify;
  // Empty while the user is active.
  std::optional<double> m_idleSince;  // monotonic seconds of the idle event
  std::unique_ptr<WaylandDisplaySource> m_source;
};

}  // namespace

std::unique_ptr<WaylandIdleWatch> WaylandIdleWatch::connect(std::chrono::milliseconds notifyAfter) {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  // Checked first because libwayland would otherwise try a default socket name when the variable
  // is unset.
  if (!name || !*name) return nullptr;
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return nullptr;
  // The watch owns the display from here and disconnects it.
  return std::make_unique<Watch>(display, notifyAfter);
}

}  // namespace pimsel
