#pragma once

#include <functional>

struct wl_display;
typedef struct _GSource GSource;

namespace pimsel {

// Reads and dispatches a Wayland connection's events from GLib's default main context, and
// sends what was asked of the compositor before the loop sleeps. `lost` runs once when the
// compositor has gone or closed the connection; the source then stops watching.
class WaylandDisplaySource {
 public:
  WaylandDisplaySource(wl_display* display, std::function<void()> lost);
  ~WaylandDisplaySource();
  WaylandDisplaySource(const WaylandDisplaySource&) = delete;
  WaylandDisplaySource& operator=(const WaylandDisplaySource&) = delete;

 private:
  static int prepare(GSource* source, int* timeout);
  static int check(GSource* source);
  static int dispatch(GSource* source, int (*)(void*), void*);
  void connectionLost();

  wl_display* m_display;
  std::function<void()> m_lost;
  GSource* m_source = nullptr;
};

}  // namespace pimsel
