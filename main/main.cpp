// Process entry: sends a hook signal, ends the running pet, writes the contact sheet, or claims
// the session for this pet, builds the constant pictures and clips, wires the real Linux
// services to the state owner and runs the main loop until it is asked to end (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT or a request to quit).

#include <glib.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/CommandLine.h"
#include "app/ContactSheet.h"
#include "app/Log.h"
#include "app/SharedConstants.h"
#include "clips/ClipLibrary.h"
#include "main/HelperModes.h"
#include "main/LinuxServices.h"
#include "platform/linux/CodePageRelease.h"
#include "platform/linux/HookSignalSender.h"
#include "platform/linux/LinuxDeviceProbes.h"
#include "platform/linux/QuitSignals.h"
#include "platform/linux/SecureRandom.h"
#include "platform/linux/SingleInstance.h"
#include "platform/linux/SurfaceChoice.h"
#include "platform/linux/SystemClock.h"
#include "platform/linux/X11AssistantControl.h"
#include "sense/PartialDownloads.h"

namespace {

using namespace pimsel;

int sendSignal(const std::string& name) {
  bool known = false;
  for (std::string_view valid : signalNames)
    known = known || valid == name;
  if (!known) {
    std::string list;
    for (std::string_view valid : signalNames)
      list += " " + std::string(valid);
    std::cerr << "pimsel: unknown signal \"" << name << "\"; valid names:" << list << "\n";
    return 2;
  }
  std::string error;
  if (!emitHookSignal(name, error)) {
    std::cerr << "pimsel: cannot send the signal: " << error << "\n";
    return 1;
  }
  return 0;
}

// Start-up (building the pictures, connecting to the buses and the display, the first clips)
// is over by then; the code it ran is released from the pet's memory.
constexpr double startupSeconds = 10;

// How long `--quit` waits for the pet to be gone, so that a start right after it succeeds.
constexpr std::chrono::milliseconds quitPatience{5000};

int quitMode() {
  std::string error;
  switch (quitRunningPet(quitPatience, error)) {
    case QuitOutcome::ended:
      return 0;
    case QuitOutcome::noneRunning:
      std::cerr << "pimsel: no pet is running in this session\n";
      return 1;
    case QuitOutcome::failed:
      break;
  }
  std::cerr << "pimsel: cannot quit the pet: " << error << "\n";
  return 1;
}

// A surface's reason for showing the pet elsewhere goes to standard error and, as the pet may
// have been started where nobody reads that, to the log.
void tellSurfaceNotice(const std::string& line) {
  std::cerr << "pimsel: " << line << "\n";
  appendLogEntry(logFilePath(), SystemClock().now(), line);
}

SurfaceKind surfaceKindFor(SurfaceRequest request) {
  switch (request) {
    case SurfaceRequest::wayland:
      return SurfaceKind::wayland;
    case SurfaceRequest::window:
      return SurfaceKind::window;
    case SurfaceRequest::terminal:
      return SurfaceKind::terminal;
    case SurfaceRequest::tray:
      return SurfaceKind::tray;
    case SurfaceRequest::automatic:
      break;
  }
  return SurfaceKind::automatic;
}

// The place the user dragged the window to is kept beside the log, in the user's state folder.
std::filesystem::path windowPlaceFile() {
  const std::filesystem::path log = logFilePath();
  return log.empty() ? std::filesystem::path() : log.parent_path() / "window-place";
}

int runPet(const CommandLine& line) {
  // One malloc arena for every thread, set before any thread starts: the pet's threads seldom
  // allocate at the same moment, and an arena of each thread's own (the bus, the idle counter,
  // file searches) kept up to 130 KB resident apiece.
  mallopt(M_ARENA_MAX, 1);
  GMainLoop* mainLoop = g_main_loop_new(nullptr, FALSE);
  auto quitLoop = [mainLoop] { g_main_loop_quit(mainLoop); };
  // Before any surface, so a second start shows nothing at all (and builds no clips).
  std::unique_ptr<SingleInstance> instance = SingleInstance::claim(quitLoop);
  if (!instance) {
    std::cerr << "pimsel: the pet is already running in this session (pimsel --quit ends it)\n";
    g_main_loop_unref(mainLoop);
    return 0;
  }

  const ClipLibrary clips = buildClipLibrary();
  std::string whyNot;
  const WindowOptions window{
      .scale = line.scale,
      .outline = line.boxed ? WindowOutline::boxed : WindowOutline::shaped,
      .placeFile = windowPlaceFile(),
  };
  std::unique_ptr<Surface> surface =
      makeSurface(surfaceKindFor(line.surface), window, whyNot,
                  SurfaceWiring{.notice = tellSurfaceNotice, .quit = quitLoop});
  if (!surface) {
    std::cerr << "pimsel: " << whyNot << "\n";
    g_main_loop_unref(mainLoop);
    return 1;
  }

  // Every way of being asked to end (a closed terminal too) ends the loop, so the surface
  // puts the terminal back.
  QuitSignals quitSignals(quitLoop);

  {
    LinuxServices services;
    X11AssistantControl assistant;
    // Only names of downloads in progress are kept, however full the folder is.
    DeviceProbePlaces places;
    places.keepDownloadName = isPartialDownload;
    LinuxDeviceProbes probes(places);
    AppDelegate delegate(clips, services.with(*surface, assistant, probes));
    delegate.applicationDidFinishLaunching({.demo = line.demo, .demoAll = line.demoAll});
    // A bus that was missing at start or went away is looked for again now and then.
    services.loop.runEvery(15, [&services, &instance] {
      services.events.retryIfDisconnected();
      services.zone.retryIfDisconnected();
      services.idle.retryIfDisconnected();
      instance->keepClaim();
    });
    services.loop.runAfter(startupSeconds, [] { releaseCodePages(); });
    g_main_loop_run(mainLoop);
  }
  surface.reset();  // restores the terminal before the process ends
  g_main_loop_unref(mainLoop);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const CommandLine line = parseCommandLine(arguments);
  if (!line.unknown.empty() && !line.help) std::cerr << unknownArgumentsNote(line.unknown) << "\n";
  if (line.help) {
    std::cout << usageText();
    return 0;
  }
  if (line.version) {
    std::cout << "pimsel " << PIMSEL_VERSION << "\n";
    return 0;
  }
  if (line.error) {
    std::cerr << "pimsel: " << *line.error << "\nTry 'pimsel --help' for more information.\n";
    return 2;
  }
  if (line.signalName) return sendSignal(*line.signalName);
  if (line.quit) return quitMode();
  if (line.hook) return runHookMode(std::cin);
  if (line.installHooks) return installHooksMode();
  if (line.uninstallHooks) return uninstallHooksMode();
  if (line.statusLine) return runStatusLineMode(std::cin, line.statusLineCommand);
  if (line.autostart) return autostartMode(*line.autostart);

  if (line.renderPath) {
    const ClipLibrary clips = buildClipLibrary();
    // The sheet is drawn before any surface, bus or log exists, and the process then ends.
    SecureRandom random;
    std::string error;
    if (!renderContactSheet(clips, *line.renderPath, sheetLook(line), random, error)) {
      std::cerr << "pimsel: " << error << "\n";
      return 1;
    }
    return 0;
  }
  return runPet(line);
}
