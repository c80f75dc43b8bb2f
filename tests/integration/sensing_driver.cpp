// Drives the Linux device probes for the sensing integration tests: asks every probe each
// tenth of a second on a GLib main loop, the way the probe timer does, and prints a line
// whenever an answer changes, which the test compares. Runs until SIGTERM, then prints
// "stopped".
//
//   sensing_driver [--power-supplies DIR] [--downloads DIR] [--package-lock FILE]
#include <glib-unix.h>
#include <glib.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/LinuxDeviceProbes.h"
#include "sense/PartialDownloads.h"
#include "sense/SoundFilters.h"
#include "sense/VideoLocks.h"

namespace {

using namespace pimsel;

// Holds the probes by reference, so they must outlive it; main declares them first in the same
// block. Each round calls ask, which turns every answer into one line of text and passes it to
// tell.
struct Driver {
  LinuxDeviceProbes& probes;
  std::map<std::string, std::string> said;  // the last answer printed, by probe

  // Prints "key: value" unless that is what the probe answered last time.
  void tell(const std::string& key, const std::string& value) {
    // try_emplace inserts only when the key is new, so a probe's first answer is printed even when
    // it is empty. After that, "battery" answering 57, 57, 56 prints two lines, for the first 57
    // and for the 56.
    auto [it, isNew] = said.try_emplace(key, value);
    if (!isNew && it->second == value) return;
    it->second = value;
    std::printf("%s: %s\n", key.c_str(), value.c_str());
    // Output to a pipe or file is buffered in blocks, so without the flush a reader would see a
    // change long after it happened.
    std::fflush(stdout);
  }

  static std::string joined(const std::vector<std::string>& parts) {
    std::string line;
    // Two parts "a" and "b" give "a | b"; an empty list gives an empty string, so the printed line
    // ends after the colon and space.
    for (const std::string& part : parts)
      line += (line.empty() ? "" : " | ") + part;
    return line;
  }

  static const char* yesNo(bool answer) { return answer ? "yes" : "no"; }

  void ask() {
    tell("sound", probes.soundServerConnected() ? "connected" : "disconnected");
    tell("in", joined(probes.audioClients(AudioKind::in)));
    tell("out", joined(probes.audioClients(AudioKind::out)));
    tell("claude listening", yesNo(claudeIsRecording(probes)));
    tell("someone else has the mic", yesNo(someoneElseHasTheMic(probes)));
    tell("playing", yesNo(somethingIsPlayingSound(probes)));

    // Asked once and used for both the "inhibitors" and "video" lines, so the two describe the
    // same moment.
    const std::vector<IdleInhibitor> inhibitors = probes.idleInhibitors();
    std::vector<std::string> described;
    for (const IdleInhibitor& inhibitor : inhibitors) {
      described.push_back(inhibitor.holder + "/" + inhibitor.processName + "/" + inhibitor.reason +
                          (inhibitor.keepsDisplayAwake ? "/display" : ""));
    }
    tell("inhibitors", joined(described));
    std::vector<std::string> ids;
    for (std::int64_t id : videoLockIds(inhibitors))
      ids.push_back(std::to_string(id));
    tell("video", joined(ids));

    tell("installer", yesNo(probes.installerRunning()));
    const auto names = probes.downloadFolderNames();
    // Sorting a copy means that the same names in another order do not count as a change.
    std::vector<std::string> sorted(names.begin(), names.end());
    std::sort(sorted.begin(), sorted.end());
    tell("downloads", joined(sorted));
    tell("partial", yesNo(holdsPartialDownload(names)));
    const auto battery = probes.batteryPercent();
    tell("battery", battery ? std::to_string(*battery) : "none");
  }
};

gboolean quit(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  DeviceProbePlaces places;
  // Options are read as pairs, the name at i and its value at i + 1, hence the step of two.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view option = argv[i];
    if (option == "--power-supplies") {
      places.powerSupplies = argv[i + 1];
    } else if (option == "--downloads") {
      places.downloadFolder = argv[i + 1];
    } else if (option == "--package-lock") {
      places.packageLocks = std::vector<std::filesystem::path>{argv[i + 1]};
    } else {
      std::fprintf(stderr,
                   "usage: sensing_driver [--power-supplies DIR] [--downloads DIR] "
                   "[--package-lock FILE]\n");
      return 2;
    }
  }
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  // GLib runs these callbacks from the main loop, not inside the signal handler, so quit may call
  // GLib functions.
  g_unix_signal_add(SIGTERM, quit, loop);
  g_unix_signal_add(SIGINT, quit, loop);
  {
    // The inner block destroys the probes before the loop is released and before "stopped" is
    // printed, so that line also tells the test that their destructor has returned.
    LinuxDeviceProbes probes(places);
    Driver driver{probes, {}};
    std::printf("ready\n");
    const guint asking = g_timeout_add(
        100,
        [](gpointer data) -> gboolean {
          static_cast<Driver*>(data)->ask();
          return G_SOURCE_CONTINUE;
        },
        &driver);
    g_main_loop_run(loop);
    // The timer holds the address of driver, which dies at the end of this block, so it is removed
    // first.
    g_source_remove(asking);
  }
  g_main_loop_unref(loop);
  std::printf("stopped\n");
  return 0;
}
