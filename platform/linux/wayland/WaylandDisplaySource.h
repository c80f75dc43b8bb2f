#pragma once

#include <chrono>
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

  // Reads what the compositor has sent, without waiting; it is dispatched before the loop
  // next sleeps. Call it before each commit of a frame.
  void readWithoutWaiting();
  // Leaves the connection unwatched for `quiet` after a commit. The compositor answers every
  // commit at once (the release of the buffer it replaced), which would wake the pet a second
  // time for each frame; whatever arrives meanwhile, input too, is read by the next frame's
  // readWithoutWaiting() or when the quiet ends, so it waits at most that long.
  void stayQuietFor(std::chrono::milliseconds quiet);

 private:
  static int prepare(GSource* source, int* timeout);
  static int check(GSource* source);
  static int dispatch(GSource* source, int (*)(void*), void*);
  void connectionLost();

  wl_display* m_display;
  std::function<void()> m_lost;
  GSource* m_source = nullptr;
  bool m_quiet = false;
};

}  // namespace pimsel
