#include "platform/linux/InstallerCommands.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace pimsel {

namespace {

using Words = std::initializer_list<std::string_view>;

// A tool whose first command word says what it does: those words that change packages, and
// those that only look (the first known word decides, so "apt search install" is no install).
struct CommandTool {
  Words names;
  Words working;
  Words looking;
};

const std::array<CommandTool, 6> commandTools = {{
    {{"apt", "apt-get"},
     {"install", "remove", "purge", "upgrade", "dist-upgrade", "full-upgrade", "autoremove",
      "autopurge", "reinstall", "build-dep", "satisfy", "dselect-upgrade"},
     // "update" only reads the package lists again, as a PackageKit refresh does.
     {"update", "list", "search", "show", "showsrc", "policy", "depends", "rdepends", "download",
      "source", "changelog", "check", "clean", "autoclean", "edit-sources", "moo", "help"}},
    {{"aptitude"},
     {"install", "remove", "purge", "reinstall", "safe-upgrade", "full-upgrade", "upgrade",
      "dist-upgrade", "build-dep"},
     {"update", "search", "show", "versions", "why", "why-not", "download", "changelog", "clean",
      "autoclean", "forget-new", "help"}},
    {{"dnf", "dnf5", "yum", "microdnf"},
     {"install",     "in",         "localinstall",    "reinstall",
      "remove",      "rm",         "erase",           "upgrade",
      "up",          "update",     "downgrade",       "distro-sync",
      "dsync",       "autoremove", "groupinstall",    "groupremove",
      "groupupdate", "swap",       "upgrade-minimal", "update-minimal"},
     {"list", "search", "info", "provides", "whatprovides", "repolist", "repoquery", "history",
      "makecache", "check-update", "check", "clean", "download", "help", "group", "module"}},
    {{"zypper"},
     {"install", "in", "remove", "rm", "update", "up", "dist-upgrade", "dup", "patch",
      "source-install", "si", "install-new-recommends", "inr"},
     {"refresh", "ref", "search", "se", "info", "if", "list-updates", "lu", "list-patches", "lp",
      "repos", "lr", "packages", "pa", "clean", "help"}},
    {{"flatpak"},
     {"install", "update", "upgrade", "uninstall", "remove", "repair"},
     {"list", "info", "search", "run", "ps", "kill", "remote-ls", "remotes", "history", "override",
      "permissions", "enter", "document-export", "help"}},
    {{"snap"},
     {"install", "remove", "refresh", "revert", "switch"},
     {"list", "info", "find", "search", "run", "services", "logs", "changes", "tasks",
      "connections", "help", "version"}},
}};

// Options of these tools that take the next argument as their value.
constexpr std::array<std::string_view, 12> optionsWithValue = {"-o",
                                                               "-c",
                                                               "-t",
                                                               "-a",
                                                               "--option",
                                                               "--config-file",
                                                               "--target-release",
                                                               "-C",
                                                               "--releasever",
                                                               "--installroot",
                                                               "--repo",
                                                               "--setopt"};

bool contains(Words words, std::string_view word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// Whether a process of that name runs the program of that file name. The kernel cuts process
// names to 15 bytes; the file name is whole.
bool namesProgram(std::string_view processName, std::string_view fileName) {
  constexpr std::size_t longestProcessName = 15;
  return !processName.empty() &&
         (fileName == processName ||
          (processName.size() == longestProcessName && fileName.starts_with(processName)));
}

// The arguments after the program's own name: for a script, after the script's path.
std::span<const std::string> argumentsOf(std::string_view processName,
                                         std::span<const std::string> arguments) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view base = arguments[i];
    base.remove_prefix(std::min(base.size(), base.rfind('/') + 1));
    if (namesProgram(processName, base)) return arguments.subspan(i + 1);
  }
  return arguments.empty() ? arguments : arguments.subspan(1);
}

std::string_view programOf(std::string_view processName, std::span<const std::string> arguments) {
  for (const std::string& argument : arguments) {
    std::string_view base = argument;
    base.remove_prefix(std::min(base.size(), base.rfind('/') + 1));
    if (namesProgram(processName, base)) return base;
  }
  return {};
}

bool commandWorks(const CommandTool& tool, std::span<const std::string> arguments) {
  bool skipValue = false;
  for (const std::string& argument : arguments) {
    if (skipValue) {
      skipValue = false;
      continue;
    }
    if (argument.starts_with("-")) {
      skipValue = std::find(optionsWithValue.begin(), optionsWithValue.end(), argument) !=
                  optionsWithValue.end();
      continue;
    }
    if (contains(tool.working, argument)) return true;
    if (contains(tool.looking, argument)) return false;
  }
  return false;
}

// dpkg's actions are options: --install, --remove and the like.
bool dpkgWorks(std::span<const std::string> arguments) {
  static const Words actions = {"-i", "--install", "--unpack", "--configure", "--triggers-only",
                                "-r", "--remove",  "-P",       "--purge"};
  return std::any_of(arguments.begin(), arguments.end(),
                     [&](const std::string& argument) { return contains(actions, argument); });
}

// rpm's mode is the first letter of its first option: -i, -U, -F and -e change packages
// ("-ivh"), -q and -V only look ("-qi").
bool rpmWorks(std::span<const std::string> arguments) {
  static const Words longModes = {"--install", "--upgrade", "--freshen", "--erase", "--reinstall"};
  for (const std::string& argument : arguments) {
    if (contains(longModes, argument)) return true;
    if (argument.size() >= 2 && argument[0] == '-' && argument[1] != '-')
      return std::string_view("iUFe").find(argument[1]) != std::string_view::npos;
  }
  return false;
}

// pacman's operation is its first option: -S syncs (unless it only searches, shows, lists
// or cleans), -U installs files, -R removes.
bool pacmanWorks(std::span<const std::string> arguments) {
  for (const std::string& argument : arguments) {
    if (argument == "--sync" || argument == "--upgrade" || argument == "--remove") return true;
    if (argument.size() < 2 || argument[0] != '-' || argument[1] == '-') continue;
    const std::string_view flags = std::string_view(argument).substr(2);
    switch (argument[1]) {
      case 'S':
        return flags.find_first_of("silgpc") == std::string_view::npos;
      case 'U':
        return true;
      case 'R':
        return flags.find('p') == std::string_view::npos;
      default:
        return false;
    }
  }
  return false;
}

}  // namespace

bool isInstallerName(std::string_view processName) {
  if (processName == "dpkg" || processName == "rpm" || processName == "pacman" ||
      processName == "unattended-upgr") {
    return true;
  }
  return std::any_of(commandTools.begin(), commandTools.end(),
                     [&](const CommandTool& tool) { return contains(tool.names, processName); });
}

bool installerAtWork(std::string_view processName, std::span<const std::string> arguments) {
  if (processName == "unattended-upgr") {
    // The upgrader itself works; its shutdown helper only waits for the session to end.
    const std::string_view program = programOf(processName, arguments);
    return !program.empty() && program != "unattended-upgrade-shutdown";
  }
  const std::span<const std::string> rest = argumentsOf(processName, arguments);
  if (processName == "dpkg") return dpkgWorks(rest);
  if (processName == "rpm") return rpmWorks(rest);
  if (processName == "pacman") return pacmanWorks(rest);
  for (const CommandTool& tool : commandTools) {
    if (contains(tool.names, processName)) return commandWorks(tool, rest);
  }
  return false;
}

std::vector<std::string> splitCommandLine(std::string_view raw) {
  std::vector<std::string> arguments;
  while (!raw.empty()) {
    const std::size_t end = std::min(raw.find('\0'), raw.size());
    arguments.emplace_back(raw.substr(0, end));
    raw.remove_prefix(std::min(end + 1, raw.size()));
  }
  return arguments;
}

}  // namespace pimsel
