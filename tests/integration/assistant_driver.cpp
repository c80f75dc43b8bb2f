// Drives the state owner's taps against the real assistant control and accessibility, for the
// assistant window and dictation tests. Other services are quiet stand-ins.
//
//   assistant_driver < COMMANDS
//
// Runs the main loop and reads one command per line from standard input: "press" presses the
// pet once (two presses in one write make a double tap); "front?" prints "front: yes" or
// "front: no"; "ready?" prints "ready". It ends at the end of its input. The log goes where the
// pet's log goes ($XDG_STATE_HOME/pimsel/Pimsel.log).
#include <glib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/AppDelegate.h"
#include "clips/ClipLibrary.h"
#include "platform/linux/AtspiAccessibility.h"
#include "platform/linux/GLibEventLoop.h"
#include "platform/linux/NullSurface.h"
#include "platform/linux/SecureRandom.h"
#include "platform/linux/SystemClock.h"
#include "platform/linux/X11AssistantControl.h"
#include "tests/support/FakeAssistant.h"
#include "tests/support/FakeBackgroundWork.h"
#include "tests/support/FakeDeviceProbes.h"
#include "tests/support/FakeSystemEvents.h"

int main() {
  using namespace pimsel;
  const ClipLibrary clips = buildClipLibrary();
  GLibEventLoop loop;
  SystemClock clock;
  SecureRandom random;
  NullSurface surface;
  testing::FakeSystemEvents events;
  AtspiAccessibility accessibility;
  X11AssistantControl assistant;
  testing::FakeIdleMonitor idle;
  testing::FakeDeviceProbes probes;
  testing::FakeBackgroundWork background;
  AppDelegate delegate(clips, PlatformServices{loop, clock, random, surface, events, accessibility,
                                               assistant, idle, probes, background});
  delegate.button = &surface;

  struct Session {
    AppDelegate& delegate;
    GMainLoop* loop;
    std::string pending;
  } session{delegate, g_main_loop_new(nullptr, FALSE), {}};

  GIOChannel* input = g_io_channel_unix_new(0);
  g_io_add_watch(
      input, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR),
      [](GIOChannel* channel, GIOCondition, gpointer data) -> gboolean {
        auto& self = *static_cast<Session*>(data);
        char buffer[256];
        const ssize_t got = ::read(g_io_channel_unix_get_fd(channel), buffer, sizeof buffer);
        if (got <= 0) {
          g_main_loop_quit(self.loop);
          return G_SOURCE_REMOVE;
        }
        self.pending.append(buffer, std::size_t(got));
        for (std::size_t end; (end = self.pending.find('\n')) != std::string::npos;) {
          const std::string command = self.pending.substr(0, end);
          self.pending.erase(0, end + 1);
          if (command == "press") {
            self.delegate.tapped();
          } else if (command == "front?") {
            std::printf("front: %s\n", self.delegate.claudeInFront() ? "yes" : "no");
          } else if (command == "ready?") {
            std::printf("ready\n");
          } else {
            std::fprintf(stderr, "assistant_driver: unknown command \"%s\"\n", command.c_str());
          }
          std::fflush(stdout);
        }
        return G_SOURCE_CONTINUE;
      },
      &session);
  g_main_loop_run(session.loop);
  g_io_channel_unref(input);
  g_main_loop_unref(session.loop);
  return 0;
}
