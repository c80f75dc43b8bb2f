// How long a hook signal takes from being sent on the session bus to the new clip's first
// frame reaching the screen, while an interruptible clip is on screen. With a display
// (DISPLAY) the frames go to the real window at scale 6 and the time is taken once the window
// has handed the new frame to the X server; without one, once the frame reaches the surface.
// Budget: 5 ms. Run it under a session bus of its own:
//   dbus-run-session -- build/bench/hook_latency_bench

#include <benchmark/benchmark.h>
#include <gio/gio.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "clips/ClipLibrary.h"
#include "main/LinuxServices.h"
#include "platform/linux/LinuxDeviceProbes.h"
#include "platform/linux/NoAssistantControl.h"
#include "platform/linux/SurfaceChoice.h"

namespace {

using namespace pimsel;
using Clock = std::chrono::steady_clock;

// Notes when the awaited picture arrives; the clip on screen goes on showing its own frames
// meanwhile, and those must not count. Frames are passed on to `screen` first, when there is
// one, so the time includes drawing them.
class TimingSurface : public Surface {
 public:
  explicit TimingSurface(Surface* screen) : m_screen(screen) {}
  void show(const ImageRef& frame) override {
    if (m_screen) m_screen->show(frame);
    if (!arrived && awaited(frame)) {
      arrived = true;
      arrivedAt = Clock::now();
    }
  }
  void setPressHandler(std::function<void()>) override {}
  std::function<bool(const ImageRef&)> awaited = [](const ImageRef&) { return false; };
  bool arrived = false;
  Clock::time_point arrivedAt;

 private:
  Surface* m_screen;
};

void BM_HookSignalToFrame(benchmark::State& state) {
  if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
    state.SkipWithError("no session bus: run under dbus-run-session");
    return;
  }
  const ClipLibrary clips = buildClipLibrary();
  LinuxServices services;
  std::string noWindow;
  const std::unique_ptr<Surface> window =
      std::getenv("DISPLAY") ? makeSurface(SurfaceKind::window, 6, noWindow) : nullptr;
  TimingSurface surface(window.get());
  NoAssistantControl assistant;
  LinuxDeviceProbes probes;
  AppDelegate delegate(clips, services.with(surface, assistant, probes));
  delegate.applicationDidFinishLaunching({});
  delegate.forcedLook = Look{};  // undressed frames, whatever the hour
  // Let the opening wave end, so an interruptible clip is on screen.
  const auto waveEnd = Clock::now() + std::chrono::seconds(2);
  while (Clock::now() < waveEnd)
    g_main_context_iteration(nullptr, FALSE);

  GDBusConnection* sender = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  std::vector<double> micros;
  bool attention = false;
  for (auto _ : state) {
    // Alternating between an alert and its end starts a new interruptible clip each time.
    attention = !attention;
    // The alert's first frame, or after it the first picture that is not part of the alert.
    if (attention) {
      surface.awaited = [&](const ImageRef& frame) { return frame == clips.alert.front().image; };
    } else {
      surface.awaited = [&](const ImageRef& frame) {
        return std::none_of(clips.alert.begin(), clips.alert.end(),
                            [&](const Frame& f) { return f.image == frame; });
      };
    }
    surface.arrived = false;
    const auto sent = Clock::now();
    g_dbus_connection_emit_signal(sender, nullptr, "/com/pimsel", "com.pimsel",
                                  attention ? "attention" : "done", nullptr, nullptr);
    g_dbus_connection_flush_sync(sender, nullptr, nullptr);
    const auto deadline = sent + std::chrono::seconds(1);
    while (!surface.arrived && Clock::now() < deadline)
      g_main_context_iteration(nullptr, FALSE);
    if (!surface.arrived) {
      state.SkipWithError("the new clip did not show within a second");
      break;
    }
    const std::chrono::duration<double> elapsed = surface.arrivedAt - sent;
    state.SetIterationTime(elapsed.count());
    micros.push_back(elapsed.count() * 1e6);
  }
  g_object_unref(sender);
  std::sort(micros.begin(), micros.end());
  if (!micros.empty()) {
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
  }
  state.SetLabel(window ? "to the X server, window at scale 6" : "to the surface, no display");
}
BENCHMARK(BM_HookSignalToFrame)->Iterations(200)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
