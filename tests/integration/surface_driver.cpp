// Shows a known picture on a surface and records presses, for the surface tests.
//
//   surface_driver [--surface automatic|wayland|window|terminal|none] [--scale N] [--boxed]
//                  [--place-file FILE] [--log FILE] [--exit-on-press]
//
// It shows a second picture, then the known one, then each once more, so that the last
// picture on screen is drawn over an earlier one. It writes "pid N" to the log at start, then
// "window ID" and "scale N" for a window or "wayland" and "scale N" for a layer surface, and
// "ready", "pressed" for each press, and "stopped" after SIGINT or SIGTERM, when the surface has
// been destroyed. Without --scale a window follows the display's DPI; --place-file is where it
// remembers the place it is dragged to. With --exit-on-press the first press calls exit(0) while
// the surface lives. A surface that cannot be had exits with status 2 and the reason on stderr.
#include <glib-unix.h>
#include <glib.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/SurfaceChoice.h"
#include "platform/linux/WindowSurface.h"
#ifdef PIMSEL_HAS_WAYLAND
#include "platform/linux/wayland/WaylandSurface.h"
#endif
#include "render/Canvas.h"
#include "tests/integration/SurfaceGoldenPicture.h"

namespace pimsel {
namespace {

using testing::cells;
using testing::knownImage;
using testing::rgb;

// Shares most cells with the known picture and differs in a few, with several separate runs
// of changed cells in some rows and only upper or lower pixels changed in others.
ImageRef otherImage(const ImageRef& known) {
  return Image::make({
      Image::DrawImage{known},
      Image::Fill{cells(0, 18, 34, 2), rgb(0, 255, 255)},
      Image::Clear{cells(2, 1, 8, 6)},
      Image::Clear{cells(15, 5, 2, 4)},
      Image::Fill{cells(26, 5, 3, 1), rgb(255, 0, 0)},
      Image::Fill{cells(5, 12, 20, 1), rgb(0, 0, 255)},
  });
}

struct Options {
  SurfaceKind kind = SurfaceKind::automatic;
  WindowOptions window;
  std::string logPath;
  bool exitOnPress = false;
};

bool parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--surface" && hasValue) {
      const std::string kind = argv[++i];
      if (kind == "automatic") {
        options.kind = SurfaceKind::automatic;
      } else if (kind == "wayland") {
        options.kind = SurfaceKind::wayland;
      } else if (kind == "window") {
        options.kind = SurfaceKind::window;
      } else if (kind == "terminal") {
        options.kind = SurfaceKind::terminal;
      } else if (kind == "none") {
        options.kind = SurfaceKind::none;
      } else {
        return false;
      }
    } else if (arg == "--scale" && hasValue) {
      options.window.scale = std::atoi(argv[++i]);
    } else if (arg == "--boxed") {
      options.window.outline = WindowOutline::boxed;
    } else if (arg == "--place-file" && hasValue) {
      options.window.placeFile = argv[++i];
    } else if (arg == "--log" && hasValue) {
      options.logPath = argv[++i];
    } else if (arg == "--exit-on-press") {
      options.exitOnPress = true;
    } else {
      return false;
    }
  }
  return true;
}

FILE* logFile = stdout;

void note(const std::string& line) {
  std::fprintf(logFile, "%s\n", line.c_str());
  std::fflush(logFile);
}

struct Run {
  Surface* surface = nullptr;
  std::vector<ImageRef> sequence;
  std::size_t next = 0;
  GMainLoop* loop = nullptr;
};

gboolean showNext(gpointer data) {
  auto* run = static_cast<Run*>(data);
  run->surface->show(run->sequence[run->next++]);
  if (run->next < run->sequence.size()) return G_SOURCE_CONTINUE;
  if (auto* window = dynamic_cast<WindowSurface*>(run->surface)) {
    note("window " + std::to_string(window->windowId()));
    note("scale " + std::to_string(window->scale()));
  }
#ifdef PIMSEL_HAS_WAYLAND
  if (auto* layer = dynamic_cast<WaylandSurface*>(run->surface)) {
    note("wayland");
    note("scale " + std::to_string(layer->scale()));
  }
#endif
  note("ready");
  return G_SOURCE_REMOVE;
}

gboolean quit(gpointer data) {
  g_main_loop_quit(static_cast<GMainLoop*>(data));
  return G_SOURCE_CONTINUE;
}

}  // namespace
}  // namespace pimsel

int main(int argc, char** argv) {
  using namespace pimsel;
  Options options;
  if (!parse(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: %s [--surface KIND] [--scale N] [--boxed] [--place-file FILE] "
                 "[--log FILE] [--exit-on-press]\n",
                 argv[0]);
    return 64;
  }
  if (!options.logPath.empty()) {
    logFile = std::fopen(options.logPath.c_str(), "a");
    if (!logFile) {
      std::perror(options.logPath.c_str());
      return 1;
    }
  }

  note("pid " + std::to_string(getpid()));
  std::string whyNot;
  std::unique_ptr<Surface> surface = makeSurface(options.kind, options.window, whyNot);
  if (!surface) {
    std::fprintf(stderr, "surface_driver: %s\n", whyNot.c_str());
    return 2;
  }
  const bool exitOnPress = options.exitOnPress;
  surface->setPressHandler([exitOnPress] {
    note("pressed");
    if (exitOnPress) std::exit(0);
  });

  const ImageRef known = knownImage();
  const ImageRef other = otherImage(known);
  Run run{surface.get(), {other, known, other, known}, 0, g_main_loop_new(nullptr, FALSE)};
  g_timeout_add(20, showNext, &run);
  g_unix_signal_add(SIGINT, quit, run.loop);
  g_unix_signal_add(SIGTERM, quit, run.loop);
  g_main_loop_run(run.loop);

  surface.reset();
  note("stopped");
  g_main_loop_unref(run.loop);
  return 0;
}
