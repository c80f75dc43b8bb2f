// Drives the D-Bus desktop-session sources for the integration scripts: subscribes on a GLib
// main loop and prints one line per event on standard output, which the scripts compare.
//
//   dbus_events_driver [--hooks] [--lock] [--wake] [--retry SECONDS]   runs until SIGTERM
//   dbus_events_driver --emit NAME       sends one hook signal; exit 0 sent, 1 not sent
//   dbus_events_driver --trusted         prints the accessibility trust answer
#include <glib-unix.h>
#include <glib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/AtspiAccessibility.h"
#include "platform/linux/DBusSystemEvents.h"
#include "platform/linux/HookSignalSender.h"

namespace {

const std::vector<std::string> hookNames = {"working", "done",   "attention", "question", "limit",
                                            "type",    "read",   "surf",      "command",  "passed",
                                            "failed",  "agents", "agentsback"};

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

gboolean quit(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

int usage() {
  std::fprintf(stderr,
               "usage: dbus_events_driver [--hooks] [--lock] [--wake] [--retry SECONDS]\n"
               "       dbus_events_driver --emit NAME | --trusted\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool hooks = false;
  bool lock = false;
  bool wake = false;
  double retrySeconds = 0;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--emit" && i + 1 < argc) {
      std::string error;
      if (pimsel::emitHookSignal(argv[i + 1], error)) {
        say("sent");
        return 0;
      }
      say("not sent: " + error);
      return 1;
    }
    if (arg == "--trusted") {
      pimsel::AtspiAccessibility accessibility;
      say(std::string("trusted: ") + (accessibility.isProcessTrusted() ? "true" : "false"));
      return 0;
    }
    if (arg == "--hooks") {
      hooks = true;
    } else if (arg == "--lock") {
      lock = true;
    } else if (arg == "--wake") {
      wake = true;
    } else if (arg == "--retry" && i + 1 < argc) {
      retrySeconds = std::atof(argv[++i]);
    } else {
      return usage();
    }
  }

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_unix_signal_add(SIGTERM, quit, loop);
  g_unix_signal_add(SIGINT, quit, loop);

  pimsel::DBusSystemEvents events;
  if (hooks) {
    bool subscribed = events.subscribeHookSignals(
        "com.pimsel.", hookNames,
        [](const std::string& fullName, const pimsel::HookSignalOrigin& origin) {
          say("hook " + fullName + (origin.session.empty() ? "" : " " + origin.session) +
              (origin.window ? " window " + std::to_string(*origin.window) : ""));
        });
    say(std::string("hooks subscribed: ") + (subscribed ? "true" : "false"));
  }
  if (lock) events.subscribeScreenLock([](bool locked) { say(locked ? "locked" : "unlocked"); });
  if (wake) events.subscribeWake([] { say("woke"); });
  if (retrySeconds > 0) {
    g_timeout_add(
        static_cast<guint>(retrySeconds * 1000),
        [](gpointer self) -> gboolean {
          static_cast<pimsel::DBusSystemEvents*>(self)->retryIfDisconnected();
          return G_SOURCE_CONTINUE;
        },
        &events);
  }
  // Connections open in the background; the scripts send once they stand (or have failed,
  // which takes at most the one-second answer timeout).
  const gint64 waitUntil = g_get_monotonic_time() + 3 * G_USEC_PER_SEC;
  while (!events.settled() && g_get_monotonic_time() < waitUntil)
    g_main_context_iteration(nullptr, TRUE);
  say("ready");
  // Proves to the scripts that the loop turns even when every bus is missing.
  g_idle_add(
      [](gpointer) -> gboolean {
        say("loop running");
        return G_SOURCE_REMOVE;
      },
      nullptr);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  say("stopped");
  return 0;
}
