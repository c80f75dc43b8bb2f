// Shows pictures on the tray surface when told to, and records presses, for the tray tests.
//
//   tray_driver [--scale N]
//
// Reads one command a line on standard input:
//   known    shows the picture of surface_golden.txt
//   copy     shows a new image with the same drawing as "known": other identity, same pixels
//   other    shows a picture that differs from "known" in a few cells
// and answers each with "shown COMMAND" on standard output. It writes "bus NAME" (the item's
// bus name, when the tray could be had) and "ready" at start, "pressed" for each press and
// "quit chosen" when the menu's Quit is chosen. It ends
// at the end of its input or on SIGINT or SIGTERM, writing "stopped" once the surface is gone.
#include <glib-unix.h>
#include <glib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "platform/linux/SurfaceChoice.h"
#include "platform/linux/TraySurface.h"
#include "render/Canvas.h"
#include "tests/integration/SurfaceGoldenPicture.h"

namespace pimsel {
namespace {

using testing::cells;
using testing::knownImage;
using testing::rgb;

ImageRef otherImage(const ImageRef& known) {
  return Image::make({
      Image::DrawImage{known},
      Image::Clear{cells(2, 1, 8, 6)},
      Image::Fill{cells(26, 5, 3, 1), rgb(255, 0, 0)},
  });
}

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

struct Run {
  Surface* surface = nullptr;
  std::map<std::string, ImageRef> pictures;
  GMainLoop* loop = nullptr;
};

gboolean readCommand(GIOChannel* channel, GIOCondition, gpointer data) {
  auto* run = static_cast<Run*>(data);
  gchar* text = nullptr;
  gsize length = 0;
  const GIOStatus status = g_io_channel_read_line(channel, &text, &length, nullptr, nullptr);
  if (status == G_IO_STATUS_AGAIN) return G_SOURCE_CONTINUE;
  if (status != G_IO_STATUS_NORMAL) {
    g_main_loop_quit(run->loop);
    return G_SOURCE_REMOVE;
  }
  const std::string command = g_strstrip(text);
  g_free(text);
  if (command == "copy") {
    run->surface->show(Image::make(run->pictures["known"]->ops()));
  } else if (auto found = run->pictures.find(command); found != run->pictures.end()) {
    run->surface->show(found->second);
  } else {
    say("unknown " + command);
    return G_SOURCE_CONTINUE;
  }
  say("shown " + command);
  return G_SOURCE_CONTINUE;
}

gboolean quit(gpointer data) {
  g_main_loop_quit(static_cast<GMainLoop*>(data));
  return G_SOURCE_CONTINUE;
}

}  // namespace
}  // namespace pimsel

int main(int argc, char** argv) {
  using namespace pimsel;
  int scale = 4;
  if (argc == 3 && std::strcmp(argv[1], "--scale") == 0) {
    scale = std::atoi(argv[2]);
  } else if (argc != 1) {
    std::fprintf(stderr, "usage: %s [--scale N]\n", argv[0]);
    return 64;
  }

  std::string whyNot;
  SurfaceWiring wiring;
  wiring.quit = [] { say("quit chosen"); };
  std::unique_ptr<Surface> surface = makeSurface(SurfaceKind::tray, scale, whyNot, wiring);
  if (!surface) {
    std::fprintf(stderr, "tray_driver: %s\n", whyNot.c_str());
    return 2;
  }
  surface->setPressHandler([] { say("pressed"); });
  if (auto* tray = dynamic_cast<TraySurface*>(surface.get())) say("bus " + tray->busName());

  const ImageRef known = knownImage();
  Run run{surface.get(),
          {{"known", known}, {"other", otherImage(known)}},
          g_main_loop_new(nullptr, FALSE)};
  GIOChannel* input = g_io_channel_unix_new(0);
  g_io_add_watch(input, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), readCommand, &run);
  g_unix_signal_add(SIGINT, quit, run.loop);
  g_unix_signal_add(SIGTERM, quit, run.loop);
  say("ready");
  g_main_loop_run(run.loop);

  surface.reset();
  say("stopped");
  g_io_channel_unref(input);
  g_main_loop_unref(run.loop);
  return 0;
}
