// Drives the desktop idle monitor for idle_sources_test.sh: prints the source it chose, then
// the whole idle seconds each time they change, until SIGTERM.
//
//   idle_driver [--x11 SECONDS] [--wayland-after MS]
//     with --x11, an X display counts as named and its counter stands still at SECONDS;
//     --wayland-after asks a Wayland compositor to tell idleness after MS milliseconds
#include <glib-unix.h>
#include <glib.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "platform/linux/DesktopIdleMonitor.h"

namespace {

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

class FixedX11Counter : public pimsel::IdleMonitor {
 public:
  explicit FixedX11Counter(double seconds) : m_seconds(seconds) {}
  double userIdleSeconds() override { return m_seconds; }

 private:
  double m_seconds;
};

struct Watch {
  pimsel::DesktopIdleMonitor* idle;
  long last = -1;
};

gboolean quit(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  std::unique_ptr<pimsel::IdleMonitor> x11;
  std::chrono::milliseconds waylandAfter = pimsel::DesktopIdleMonitor::waylandNotifyAfter;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--x11" && i + 1 < argc) {
      x11 = std::make_unique<FixedX11Counter>(std::atof(argv[++i]));
    } else if (std::string_view(argv[i]) == "--wayland-after" && i + 1 < argc) {
      waylandAfter = std::chrono::milliseconds(std::atol(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: idle_driver [--x11 SECONDS] [--wayland-after MS]\n");
      return 2;
    }
  }
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_unix_signal_add(SIGTERM, quit, loop);
  g_unix_signal_add(SIGINT, quit, loop);
  {
    const bool hasX11 = x11 != nullptr;
    pimsel::DesktopIdleMonitor idle(
        std::move(x11), hasX11, [](std::string_view message) { say(std::string(message)); },
        waylandAfter);
    Watch watch{&idle};
    // The test asks as often as the pet's scheduler might, and more.
    g_timeout_add(
        100,
        [](gpointer data) -> gboolean {
          auto* w = static_cast<Watch*>(data);
          const auto seconds = static_cast<long>(std::floor(w->idle->userIdleSeconds()));
          if (seconds != w->last) say("idle " + std::to_string(seconds));
          w->last = seconds;
          return G_SOURCE_CONTINUE;
        },
        &watch);
    say("ready");
    g_main_loop_run(loop);
  }
  g_main_loop_unref(loop);
  say("stopped");
  return 0;
}
