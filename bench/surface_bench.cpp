// Showing one frame on the window surface at scale 6 and on the terminal surface. Budget: at
// most 100 µs of CPU per frame. The CPU column counts this process's thread only; the X
// server's and the terminal's own work is theirs.
//
// The window needs an X display (DISPLAY); without one those benchmarks are skipped.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/SurfaceChoice.h"
#include "platform/linux/TerminalSurface.h"
#include "render/Canvas.h"
#include "render/FigureRenderer.h"
#include "render/Outfit.h"

namespace pimsel {
namespace {

constexpr int windowScale = 6;

// Frames as the player shows them: drawn poses, dressed in an outfit, so that they nest
// images inside images. Neighbours differ in a few cells, as in an animation.
const std::vector<ImageRef>& petFrames() {
  static const std::vector<ImageRef> frames = [] {
    const Look look{Hat::party, false, 1};
    std::vector<ImageRef> result;
    for (const Pose& pose : {Pose{}, Pose{.eyes = Eyes::half}, Pose{.eyes = Eyes::closed},
                             Pose{.arms = Arms::waveUp()}, Pose{.arms = Arms::waveOut()}}) {
      result.push_back(dress(draw(pose), look));
    }
    return result;
  }();
  return frames;
}

// Two frames that differ in every cell: the most a terminal frame can cost.
std::array<ImageRef, 2> wholeChangeFrames() {
  const Rect canvas{0, 0, canvasWidth, canvasHeight};
  const ImageRef pet = petFrames().front();
  return {Image::make({Image::Fill{canvas, Color{0.1, 0.2, 0.3, 1}}, Image::DrawImage{pet}}),
          Image::make({Image::Fill{canvas, Color{0.3, 0.2, 0.1, 1}}, Image::DrawImage{pet}})};
}

// One window of each outline for every run: the benchmark calls each function several times,
// and a new connection right after a flood of frames on the last one may be refused by the
// server.
Surface* window(benchmark::State& state, WindowOutline outline) {
  static std::string whyNot;
  const auto make = [](WindowOutline kind) {
    WindowOptions options;
    options.scale = windowScale;
    options.outline = kind;
    return makeSurface(SurfaceKind::window, options, whyNot);
  };
  static const std::unique_ptr<Surface> shaped = make(WindowOutline::shaped);
  static const std::unique_ptr<Surface> boxed = make(WindowOutline::boxed);
  Surface* surface = outline == WindowOutline::shaped ? shaped.get() : boxed.get();
  if (!surface) state.SkipWithError(("no window: " + whyNot).c_str());
  return surface;
}

// The usual case: frames the window has shown before.
void BM_WindowShow(benchmark::State& state, WindowOutline outline) {
  Surface* surface = window(state, outline);
  if (!surface) return;
  const auto& frames = petFrames();
  for (const ImageRef& frame : frames)
    surface->show(frame);
  std::size_t next = 0;
  for (auto _ : state)
    surface->show(frames[next++ % frames.size()]);
}
BENCHMARK_CAPTURE(BM_WindowShow, shaped, WindowOutline::shaped);
BENCHMARK_CAPTURE(BM_WindowShow, boxed, WindowOutline::boxed);

// A frame never shown before, so painted from its display list first (and, shaped, its
// outline found).
void BM_WindowShowNewFrame(benchmark::State& state, WindowOutline outline) {
  Surface* surface = window(state, outline);
  if (!surface) return;
  const auto& frames = petFrames();
  std::size_t next = 0;
  for (auto _ : state) {
    surface->show(Image::make(frames[next++ % frames.size()]->ops()));
  }
}
BENCHMARK_CAPTURE(BM_WindowShowNewFrame, shaped, WindowOutline::shaped);
BENCHMARK_CAPTURE(BM_WindowShowNewFrame, boxed, WindowOutline::boxed);

// Writes into a pipe that a second thread empties, like a terminal reading its input.
class DrainedPipe {
 public:
  DrainedPipe() {
    if (pipe(m_fds.data()) != 0) m_fds = {-1, -1};
    m_reader = std::thread([fd = m_fds[0]] {
      char buffer[65536];
      while (read(fd, buffer, sizeof buffer) > 0) {
      }
    });
  }
  ~DrainedPipe() {
    close(m_fds[1]);
    m_reader.join();
    close(m_fds[0]);
  }
  int writeEnd() const { return m_fds[1]; }

 private:
  std::array<int, 2> m_fds{};
  std::thread m_reader;
};

enum class Output { devNull, pipe };
enum class Change { animation, everyCell };

void BM_TerminalShow(benchmark::State& state, Output output, Change change) {
  const int input = open("/dev/null", O_RDONLY);
  const int devNull = open("/dev/null", O_WRONLY);
  DrainedPipe pipe;
  std::vector<ImageRef> frames;
  if (change == Change::animation) {
    frames = petFrames();
  } else {
    const auto whole = wholeChangeFrames();
    frames.assign(whole.begin(), whole.end());
  }
  {
    TerminalSurface surface(input, output == Output::pipe ? pipe.writeEnd() : devNull);
    std::size_t next = 0;
    for (auto _ : state)
      surface.show(frames[next++ % frames.size()]);
  }
  close(input);
  close(devNull);
}
BENCHMARK_CAPTURE(BM_TerminalShow, animation_to_devnull, Output::devNull, Change::animation);
BENCHMARK_CAPTURE(BM_TerminalShow, every_cell_to_devnull, Output::devNull, Change::everyCell);
BENCHMARK_CAPTURE(BM_TerminalShow, animation_to_pipe, Output::pipe, Change::animation);
BENCHMARK_CAPTURE(BM_TerminalShow, every_cell_to_pipe, Output::pipe, Change::everyCell);

}  // namespace
}  // namespace pimsel
