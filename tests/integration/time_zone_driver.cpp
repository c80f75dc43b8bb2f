// Drives the time-zone watch for time_zone_test.sh: prints the zone files it watches, then
// the clock's offset from UTC at start and after every reload, until SIGTERM.
//
//   time_zone_driver [--files] [--timedated]
#include <glib-unix.h>
#include <glib.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

#include "platform/BrokenDownTime.h"
#include "platform/linux/SystemClock.h"
#include "platform/linux/TimeZoneWatch.h"

namespace {

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// What the pet's clock makes of this moment, as minutes east of UTC.
void sayOffset() {
  const pimsel::SystemClock clock;
  const double now = std::floor(clock.now());
  std::tm local = pimsel::brokenDownFrom(clock.localTime(now));
  const auto minutes = static_cast<long>((static_cast<double>(timegm(&local)) - now) / 60);
  say("offset " + std::to_string(minutes));
}

gboolean quit(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  bool files = false;
  bool timedated = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--files") {
      files = true;
    } else if (arg == "--timedated") {
      timedated = true;
    } else {
      std::fprintf(stderr, "usage: time_zone_driver [--files] [--timedated]\n");
      return 2;
    }
  }
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_unix_signal_add(SIGTERM, quit, loop);
  g_unix_signal_add(SIGINT, quit, loop);

  std::string watched = "watching:";
  for (const std::string& path : pimsel::TimeZoneWatch::zoneFilesOfThisProcess())
    watched += " " + path;
  say(watched);
  sayOffset();
  {
    pimsel::TimeZoneWatch watch(
        files ? pimsel::TimeZoneWatch::zoneFilesOfThisProcess() : std::vector<std::string>{},
        timedated ? pimsel::TimeZoneWatch::Timedated::listen
                  : pimsel::TimeZoneWatch::Timedated::ignore,
        [] { sayOffset(); });
    say("ready");
    g_main_loop_run(loop);
  }
  g_main_loop_unref(loop);
  say("stopped");
  return 0;
}
