// Showing one frame on the tray surface. Budget: at most 200 µs of CPU per frame. The CPU
// column counts this thread only: GDBus writes the NewIcon signals from a thread of its own,
// and a panel's refetch of the icon is the panel's work.
//
// The surface runs against a private session bus started here, so no icon ever lands in the
// panel of the desktop the benchmark runs on. Without dbus-daemon the benchmarks are skipped.
#include <benchmark/benchmark.h>
#include <glib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/TraySurface.h"
#include "render/FigureRenderer.h"
#include "render/Outfit.h"

namespace pimsel {
namespace {

// A dbus-daemon of our own for the life of the process.
class PrivateBus {
 public:
  PrivateBus() {
    gchar* argv[] = {const_cast<gchar*>("dbus-daemon"), const_cast<gchar*>("--session"),
                     const_cast<gchar*>("--nofork"), const_cast<gchar*>("--print-address=1"),
                     nullptr};
    gint out = -1;
    GError* error = nullptr;
    if (!g_spawn_async_with_pipes(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                                  &m_pid, nullptr, &out, nullptr, &error)) {
      m_error = std::string("cannot start dbus-daemon: ") + error->message;
      g_error_free(error);
      return;
    }
    std::string address;
    char c = 0;
    while (read(out, &c, 1) == 1 && c != '\n')
      address += c;
    close(out);
    if (address.empty()) {
      m_error = "dbus-daemon printed no address";
      return;
    }
    g_setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), TRUE);
  }
  ~PrivateBus() {
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      waitpid(m_pid, nullptr, 0);
      g_spawn_close_pid(m_pid);
    }
  }
  const std::string& error() const { return m_error; }

 private:
  GPid m_pid = 0;
  std::string m_error;
};

// One surface for every run, as the pet has.
TraySurface* tray(benchmark::State& state) {
  static PrivateBus bus;
  static std::string whyNot;
  static const std::unique_ptr<TraySurface> surface = [] {
    if (!bus.error().empty()) {
      whyNot = bus.error();
      return std::unique_ptr<TraySurface>();
    }
    ConnectionPtr connection = connectToBus(Bus::session, std::chrono::seconds(2), whyNot);
    if (!connection) return std::unique_ptr<TraySurface>();
    return std::make_unique<TraySurface>(std::move(connection), nullptr);
  }();
  if (!surface) state.SkipWithError(("no tray: " + whyNot).c_str());
  return surface.get();
}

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

// The usual case: frames of a loop, shown before, each differing from the last (one NewIcon
// each).
void BM_TrayShow(benchmark::State& state) {
  TraySurface* surface = tray(state);
  if (!surface) return;
  const auto& frames = petFrames();
  for (const ImageRef& frame : frames)
    surface->show(frame);
  std::size_t next = 0;
  for (auto _ : state)
    surface->show(frames[next++ % frames.size()]);
}
BENCHMARK(BM_TrayShow);

// A frame never shown before: painted at both icon sizes and converted first.
void BM_TrayShowNewFrame(benchmark::State& state) {
  TraySurface* surface = tray(state);
  if (!surface) return;
  const auto& frames = petFrames();
  std::size_t next = 0;
  for (auto _ : state)
    surface->show(Image::make(frames[next++ % frames.size()]->ops()));
}
BENCHMARK(BM_TrayShowNewFrame);

// New images with the pixels already on show, as when a loop rebuilds an equal frame: rendered,
// compared and not announced.
void BM_TrayShowUnchangedPixels(benchmark::State& state) {
  TraySurface* surface = tray(state);
  if (!surface) return;
  const ImageRef frame = petFrames().front();
  surface->show(frame);
  for (auto _ : state)
    surface->show(Image::make(frame->ops()));
}
BENCHMARK(BM_TrayShowUnchangedPixels);

}  // namespace
}  // namespace pimsel
