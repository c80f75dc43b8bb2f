#include "main/HelperModes.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/AutostartEntry.h"
#include "app/HookEvents.h"
#include "app/HookSettings.h"
#include "app/SettingsFile.h"
#include "app/StatusLine.h"
#include "platform/linux/HookSignalSender.h"
#include "platform/linux/SessionWindowFinder.h"
#include "sense/AtomicFile.h"
#include "sense/UntrustedFile.h"
#include "sense/UntrustedJson.h"
#include "sense/UserFolders.h"

namespace pimsel {
namespace {

namespace fs = std::filesystem;

// What the tool hands over is small; more than this is not one of its events.
constexpr std::size_t inputLimit = 4 * 1024 * 1024;
constexpr mode_t privateFile = 0600;
// The tool waits for every hook; a local X server answers the window lookup in a few
// milliseconds, and one that does not answer in this time costs the pet only the window.
constexpr std::chrono::milliseconds windowLookupBound{250};

// All of `in`, or none when it is longer than `inputLimit`.
std::optional<std::string> readCapped(std::istream& in) {
  std::string text;
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (text.size() > inputLimit) return std::nullopt;
  }
  return text;
}

// ~/.claude, made (private) when it is missing; empty with a reason when that fails.
fs::path claudeFolderMade(std::string& error) {
  const fs::path folder = claudeFolder();
  if (folder.empty()) {
    error = "HOME is not set to an absolute path";
    return {};
  }
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    error = "cannot create " + folder.string() + ": " + std::strerror(errno);
    return {};
  }
  return folder;
}

// The stable path of this program, for the tool to run later.
std::optional<std::string> ownProgram() {
  std::error_code problem;
  const fs::path program = fs::read_symlink("/proc/self/exe", problem);
  if (problem) return std::nullopt;
  return program.string();
}

// Where the session looks for system-wide autostart entries: $XDG_CONFIG_DIRS, by default
// /etc/xdg, each with autostart/ appended.
std::vector<fs::path> systemAutostartFolders() {
  const char* dirs = std::getenv("XDG_CONFIG_DIRS");
  std::string_view list = dirs && *dirs ? dirs : "/etc/xdg";
  std::vector<fs::path> folders;
  while (!list.empty()) {
    const std::size_t colon = std::min(list.find(':'), list.size());
    // Relative entries are invalid and ignored, as the XDG rule says.
    if (list.front() == '/') folders.push_back(fs::path(list.substr(0, colon)) / "autostart");
    list.remove_prefix(std::min(colon + 1, list.size()));
  }
  return folders;
}

enum class HookChange { install, uninstall };

// Says why `settingsPath` stays as it is, and what to do about it; the exit status of a
// refusal.
int refuse(const fs::path& settingsPath, const std::string& problem, std::string_view advice = {}) {
  std::cerr << "pimsel: " << settingsPath.string() << " " << problem << "; nothing was changed."
            << (advice.empty() ? "" : " ") << advice << "\n";
  return 1;
}

int changeHooks(HookChange change) {
  std::string error;
  const fs::path folder = claudeFolderMade(error);
  if (folder.empty()) {
    std::cerr << "pimsel: " << error << "\n";
    return 1;
  }
  const fs::path settingsPath = folder / "settings.json";
  const SettingsFile file = readSettingsFile(settingsPath);
  if (file.state == SettingsFile::State::refused) return refuse(settingsPath, file.problem);
  const bool exists = file.state == SettingsFile::State::read;
  std::string problem;
  const std::optional<nlohmann::ordered_json> settings =
      parseSettingsText(exists ? std::string_view(file.text) : "{}", problem);
  if (!settings)
    return refuse(settingsPath, problem, "Fix it or move it away, then run this again.");

  std::optional<nlohmann::ordered_json> changed;
  std::string note;
  if (change == HookChange::install) {
    const std::optional<std::string> program = ownProgram();
    const std::optional<std::string> command =
        program ? hookCommandFor(*program) : std::optional<std::string>();
    if (!command) {
      std::cerr << "pimsel: the program's path cannot be written safely into a shell command: "
                << program.value_or("(unknown)") << "\n";
      return 1;
    }
    changed = withPimselHooks(*settings, *command, error);
    if (changed) changed = withPimselStatusLine(*changed, *program, note);
  } else {
    changed = withoutPimselHooks(*settings, error);
    if (changed) changed = withoutPimselStatusLine(*changed);
  }
  if (!changed) return refuse(settingsPath, "cannot take the pet's hooks: " + error);
  if (!note.empty()) std::cout << "pimsel: " << settingsPath.string() << ": " << note << ".\n";
  if (*changed == *settings) {
    std::cout << "pimsel: " << settingsPath.string()
              << (change == HookChange::install
                      ? " already has the pet's hooks; nothing changed.\n"
                      : " has none of the pet's hooks; nothing changed.\n");
    return 0;
  }
  if (const std::optional<std::string> reason = settingsReplaceProblem(file))
    return refuse(settingsPath, *reason);

  // The backup holds the file as it was before the pet first changed it, and stays so.
  const fs::path backup = folder / "settings.json.pimsel-backup";
  const CreateResult backedUp =
      exists ? createFileOnce(backup, file.text, privateFile, error) : CreateResult::existed;
  if (backedUp == CreateResult::failed) {
    std::cerr << "pimsel: no backup, so nothing was changed: " << error << "\n";
    return 1;
  }
  const fs::path target = exists ? file.target : settingsPath;
  if (!writeFileAtomically(target, changed->dump(2) + "\n", exists ? file.mode : privateFile,
                           LinkAtPath::follow, error)) {
    std::cerr << "pimsel: " << error << "\n";
    return 1;
  }
  std::cout << "pimsel: "
            << (change == HookChange::install ? "added the pet's hooks and status line to "
                                              : "removed the pet's hooks and status line from ")
            << settingsPath.string();
  if (backedUp == CreateResult::created)
    std::cout << " (the previous file is " << backup.string() << ")";
  else if (exists)
    std::cout << " (the file before the pet's first change stays in " << backup.string() << ")";
  std::cout << ".\n";
  return 0;
}

// Replaces this process with the user's own status-line command reading `input`, so that its
// output and exit status reach the tool untouched; returns only when that cannot be done.
void runChainedStatusLine(const std::string& command, std::string_view input) {
  // A file in memory rather than a pipe: the command reads it at its own pace, and nothing
  // here has to stay around to feed it.
  const int fd = ::memfd_create("pimsel-statusline", 0);
  if (fd < 0) return;
  const bool ready = writeAllBytes(fd, input) && ::lseek(fd, 0, SEEK_SET) == 0 &&
                     ::dup2(fd, STDIN_FILENO) == STDIN_FILENO;
  ::close(fd);
  if (!ready) return;
  std::cout.flush();
  ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
  std::cerr << "pimsel: cannot run the status-line command: " << std::strerror(errno) << "\n";
}

// Keeps the plan usage for the pet. The tool redraws its status line several times a second,
// so the file is written only when what it holds changes.
void keepLimits(const nlohmann::json& limits) {
  std::string error;
  const fs::path folder = claudeFolderMade(error);
  const std::string content = limits.dump() + "\n";
  if (!folder.empty()) {
    const fs::path path = folder / "pimsel-limits.json";
    if (readUntrustedFile(path) == content) return;
    if (writeFileAtomically(path, content, privateFile, LinkAtPath::replace, error)) return;
  }
  std::cerr << "pimsel: cannot keep the plan usage: " << error << "\n";
}

}  // namespace

int runHookMode(std::istream& in) {
  // The tool starts one process per event, in the order of the events, and they may overtake
  // each other; the moment taken first thing is what lets the pet put them back in order.
  const double eventTime =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  const std::optional<std::string> input = readCapped(in);
  const std::optional<nlohmann::json> event =
      input ? parseUntrustedJson(*input) : std::optional<nlohmann::json>();
  if (!event || !event->is_object()) {
    std::cerr << "pimsel: --hook expects one JSON object on standard input\n";
    return 0;
  }
  const std::optional<HookAction> action = hookActionFor(*event);
  if (!action) return 0;
  std::string error;
  if (action->note == HookNote::limitHit) {
    // The pet reads the reset time from the note when the signal arrives, so it goes first.
    const fs::path folder = claudeFolderMade(error);
    if (folder.empty() || !writeFileAtomically(folder / "pimsel-limit-hit.json", *input,
                                               privateFile, LinkAtPath::replace, error))
      std::cerr << "pimsel: cannot keep the limit-hit note: " << error << "\n";
  }
  const HookSignalOrigin origin{action->session, eventTime, action->toolUseId,
                                findSessionWindow(windowLookupBound)};
  if (!emitHookSignals(action->signals, origin, error))
    std::cerr << "pimsel: cannot send the signal: " << error << "\n";
  return 0;
}

int installHooksMode() {
  return changeHooks(HookChange::install);
}

int uninstallHooksMode() {
  return changeHooks(HookChange::uninstall);
}

int autostartMode(bool on) {
  const fs::path config = configFolder();
  if (config.empty()) {
    std::cerr << "pimsel: neither XDG_CONFIG_HOME nor HOME is an absolute path\n";
    return 1;
  }
  const fs::path folder = config / "autostart";
  const fs::path entryPath = folder / autostartFileName;
  std::optional<std::string> entry;
  std::optional<fs::path> systemEntry;
  if (on) {
    const std::optional<std::string> program = ownProgram();
    entry = program ? autostartEntryFor(*program) : std::nullopt;
    if (!entry) {
      std::cerr << "pimsel: the program's path cannot be written into a desktop entry: "
                << program.value_or("(unknown)") << "\n";
      return 1;
    }
  } else {
    std::error_code problem;
    for (const fs::path& systemFolder : systemAutostartFolders())
      if (!systemEntry && fs::exists(systemFolder / autostartFileName, problem))
        systemEntry = systemFolder / autostartFileName;
    if (systemEntry) entry = hiddenAutostartEntry();
  }

  std::string error;
  std::error_code problem;
  if (!entry) {
    const bool removed = fs::remove(entryPath, problem);
    if (problem) {
      std::cerr << "pimsel: cannot remove " << entryPath.string() << ": " << problem.message()
                << "\n";
      return 1;
    }
    std::cout << "pimsel: the pet no longer starts at login"
              << (removed ? " (removed " + entryPath.string() + ").\n" : ".\n");
    return 0;
  }
  fs::create_directories(folder, problem);
  if (problem) {
    std::cerr << "pimsel: cannot create " << folder.string() << ": " << problem.message() << "\n";
    return 1;
  }
  if (!writeFileAtomically(entryPath, *entry, 0644, LinkAtPath::replace, error)) {
    std::cerr << "pimsel: " << error << "\n";
    return 1;
  }
  if (on)
    std::cout << "pimsel: the pet starts at login: " << entryPath.string() << " runs "
              << ownProgram().value_or("") << ".\n";
  else
    std::cout << "pimsel: the pet no longer starts at login: " << entryPath.string() << " hides "
              << systemEntry->string() << ".\n";
  return 0;
}

int runStatusLineMode(std::istream& in, const std::optional<std::string>& chained) {
  const std::optional<std::string> input = readCapped(in);
  const std::optional<nlohmann::json> update =
      input ? parseUntrustedJson(*input) : std::optional<nlohmann::json>();
  const bool usable = update && update->is_object();
  if (!usable) std::cerr << "pimsel: --statusline expects one JSON object on standard input\n";
  const StatusLineReading reading = usable ? readStatusLine(*update) : StatusLineReading{};
  if (reading.limits) keepLimits(*reading.limits);
  if (chained && input) runChainedStatusLine(*chained, *input);
  std::cout << (usable ? reading.text : std::string("pimsel")) << "\n";
  return 0;
}

}  // namespace pimsel
