// One tick of the 1.5-second probe timer with a sound server running, and the probes' share
// of it. Budget: at most 0.5 ms median per tick. The sound server's and the buses' answers
// are kept current in the background, so a tick reads memory plus one listing of /proc.
//
// The benchmark starts its own user-mode PulseAudio with a null sink and source on a private
// socket, with one player and one recorder, and a download folder of 500 names. Without
// pulseaudio, paplay and parec it skips with a message.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <glib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "clips/ClipLibrary.h"
#include "main/LinuxServices.h"
#include "platform/linux/LinuxDeviceProbes.h"
#include "platform/linux/NoAssistantControl.h"
#include "platform/linux/NullSurface.h"

extern char** environ;

namespace pimsel {
namespace {

namespace fs = std::filesystem;

// A user-mode sound server with a player and a recorder, ended with the process.
class SoundServer {
 public:
  SoundServer()
      : m_folder(fs::temp_directory_path() / ("pimsel-bench-" + std::to_string(getpid()))) {
    fs::create_directories(m_folder);
    const std::string socket = (m_folder / "native").string();
    ::setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
    const std::string home = "HOME=" + m_folder.string();
    const std::string runtime = "XDG_RUNTIME_DIR=" + m_folder.string();
    if (!spawn(
            {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
             "--system=no", "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket,
             "--load=module-null-sink sink_name=speaker",
             "--load=module-null-source source_name=mic"},
            {home, runtime})) {
      m_problem = "cannot start pulseaudio";
      return;
    }
    for (int tries = 0; tries < 100 && !fs::exists(socket); ++tries)
      ::usleep(50'000);
    if (!fs::exists(socket)) {
      m_problem = "pulseaudio did not open its socket";
      return;
    }
    if (!spawn({"paplay", "--raw", "--rate=8000", "--channels=1", "--format=s16le", "/dev/zero"},
               {}) ||
        !spawn({"parec", "--raw", "--device=mic"}, {})) {
      m_problem = "cannot start paplay and parec";
    }
  }

  ~SoundServer() {
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
      ::kill(*it, SIGTERM);
      ::waitpid(*it, nullptr, 0);
    }
    std::error_code ignored;
    fs::remove_all(m_folder, ignored);
  }

  const std::optional<std::string>& problem() const { return m_problem; }

 private:
  bool spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& extra) {
    std::vector<std::string> variables = extra;
    for (char** variable = environ; *variable; ++variable)
      variables.emplace_back(*variable);
    std::vector<char*> argv, envp;
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    for (const std::string& variable : variables)
      envp.push_back(const_cast<char*>(variable.c_str()));
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The server's warnings (running as root, no D-Bus) are no news here.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed) return false;
    m_children.push_back(pid);
    return true;
  }

  fs::path m_folder;
  std::vector<pid_t> m_children;
  std::optional<std::string> m_problem;
};

// Everything the tick needs, set up once: the probes must have found the server's streams.
struct Setup {
  SoundServer sound;
  fs::path downloads = fs::temp_directory_path() / ("pimsel-bench-dl-" + std::to_string(getpid()));
  std::unique_ptr<LinuxDeviceProbes> probes;
  std::optional<std::string> problem;

  Setup() {
    if ((problem = sound.problem())) return;
    fs::create_directories(downloads);
    for (int i = 0; i < 500; ++i)
      std::ofstream(downloads / ("file-" + std::to_string(i) + ".pdf"));
    DeviceProbePlaces places;
    places.downloadFolder = downloads;
    probes = std::make_unique<LinuxDeviceProbes>(places);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline &&
           (probes->audioClients(AudioKind::out).empty() ||
            probes->audioClients(AudioKind::in).empty())) {
      g_main_context_iteration(nullptr, FALSE);
      ::usleep(1000);
    }
    if (probes->audioClients(AudioKind::out).empty() || probes->audioClients(AudioKind::in).empty())
      problem = "the probes did not find the player and the recorder";
  }

  ~Setup() {
    probes.reset();
    std::error_code ignored;
    fs::remove_all(downloads, ignored);
  }
};

Setup& setup() {
  static Setup instance;
  return instance;
}

void BM_ProbeTick(benchmark::State& state) {
  Setup& s = setup();
  if (s.problem) {
    state.SkipWithError(("skipped: " + *s.problem).c_str());
    return;
  }
  static const ClipLibrary clips = buildClipLibrary();
  LinuxServices services;
  NullSurface surface;
  NoAssistantControl assistant;
  AppDelegate delegate(clips, services.with(surface, assistant, *s.probes));
  delegate.button = &surface;
  delegate.probeTick();  // the first tick also runs the hourly birthday search
  for (auto _ : state)
    delegate.probeTick();
}
BENCHMARK(BM_ProbeTick)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();

// Only the questions one tick asks of the probes.
void BM_ProbeQuestions(benchmark::State& state) {
  Setup& s = setup();
  if (s.problem) {
    state.SkipWithError(("skipped: " + *s.problem).c_str());
    return;
  }
  DeviceProbes& probes = *s.probes;
  for (auto _ : state) {
    benchmark::DoNotOptimize(probes.idleInhibitors());
    benchmark::DoNotOptimize(probes.audioClients(AudioKind::in));
    benchmark::DoNotOptimize(probes.audioClients(AudioKind::in));
    benchmark::DoNotOptimize(probes.installerRunning());
    benchmark::DoNotOptimize(probes.downloadFolderNames());
    benchmark::DoNotOptimize(probes.audioClients(AudioKind::out));
  }
}
BENCHMARK(BM_ProbeQuestions)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();

}  // namespace
}  // namespace pimsel
