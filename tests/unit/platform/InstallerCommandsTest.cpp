/*
 * Pins down how a process name and its argument list are judged to be a package tool changing the
 * system, as against one that only looks or waits. Three functions are tried on literal input,
 * with no process started: one splits the raw text of a command line, one recognises tool names,
 * and one decides whether the tool is at work. The tests share no state and may run in any order.
 */
#include "platform/linux/InstallerCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pimsel {
namespace {

struct Case {
  const char* what;
  // Linux keeps at most 15 bytes of a process name, so unattended-upgrade and
  // unattended-upgrade-shutdown both show up as "unattended-upgr" and only the arguments can tell
  // them apart.
  const char* processName;
  std::vector<std::string> commandLine;
  bool atWork;
};

TEST(InstallerCommands, TellsPackageToolsAtWorkFromThoseThatLookOrIdle) {
  // The command word decides, not the mere presence of a word: "apt search install" is false,
  // while dist-upgrade counts after "-o Dpkg::Use-Pty=0 -y". The same word may differ by tool:
  // update is false for apt and true for dnf.
  const Case cases[] = {
      {"the idle unattended-upgrades shutdown helper",
       "unattended-upgr",
       {"/usr/bin/python3", "/usr/share/unattended-upgrades/unattended-upgrade-shutdown",
        "--wait-for-signal"},
       false},
      {"the unattended upgrader",
       "unattended-upgr",
       {"/usr/bin/python3", "/usr/bin/unattended-upgrade"},
       true},
      {"apt install", "apt", {"apt", "install", "hello"}, true},
      {"apt-get with options before the command",
       "apt-get",
       {"apt-get", "-o", "Dpkg::Use-Pty=0", "-y", "dist-upgrade"},
       true},
      {"apt search for the word install", "apt", {"apt", "search", "install"}, false},
      {"apt list", "apt", {"/usr/bin/apt", "list", "--upgradable"}, false},
      {"apt update only reads the lists again", "apt", {"apt", "update"}, false},
      {"apt run as a script", "apt", {"/usr/bin/python3", "/tmp/bin/apt", "remove", "x"}, true},
      {"apt with no command", "apt", {"apt"}, false},
      {"dpkg unpacking for apt",
       "dpkg",
       {"/usr/bin/dpkg", "--status-fd", "35", "--no-triggers", "--unpack", "a.deb"},
       true},
      {"dpkg listing", "dpkg", {"dpkg", "-l"}, false},
      {"rpm installing", "rpm", {"rpm", "-Uvh", "x.rpm"}, true},
      {"rpm querying with info", "rpm", {"rpm", "-qi", "bash"}, false},
      {"dnf update upgrades packages", "dnf", {"dnf", "-y", "update"}, true},
      {"dnf check-update", "dnf", {"dnf", "check-update"}, false},
      {"zypper dup", "zypper", {"zypper", "--non-interactive", "dup"}, true},
      {"pacman upgrading the system", "pacman", {"pacman", "-Syu"}, true},
      {"pacman searching", "pacman", {"pacman", "-Ss", "vim"}, false},
      {"pacman removing", "pacman", {"pacman", "-Rns", "vim"}, true},
      {"flatpak update", "flatpak", {"flatpak", "update", "-y"}, true},
      {"flatpak running an app", "flatpak", {"flatpak", "run", "org.gnome.Maps"}, false},
      {"snap refresh", "snap", {"snap", "refresh"}, true},
      {"snap list", "snap", {"snap", "list"}, false},
      {"a program that is no package tool", "sleep", {"sleep", "install"}, false},
      {"an unreadable command line", "apt", {}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(installerAtWork(c.processName, c.commandLine), c.atWork) << c.what;
}

// The whole name must match: "unattended-upg" is one letter short and refused, and apt-cache is
// refused though it begins with apt.
TEST(InstallerCommands, KnowsThePackageToolsByTheirProcessNames) {
  for (const char* name : {"apt", "apt-get", "aptitude", "dpkg", "unattended-upgr", "rpm", "dnf",
                           "yum", "zypper", "pacman", "flatpak", "snap"})
    EXPECT_TRUE(isInstallerName(name)) << name;
  // Daemons that idle in the background, and tools that only query.
  for (const char* name : {"packagekitd", "snapd", "dpkg-query", "apt-cache", "", "unattended-upg"})
    EXPECT_FALSE(isInstallerName(name)) << name;
}

TEST(InstallerCommands, SplitsACommandLineAtItsNulBytes) {
  using namespace std::string_literals;
  // The s suffix keeps the inner NULs, where a plain literal would end at the first. Two NULs in a
  // row give an empty argument, but the closing one adds nothing after "x".
  EXPECT_EQ(splitCommandLine("apt\0install\0\0x\0"s),
            (std::vector<std::string>{"apt", "install", "", "x"}));
  EXPECT_EQ(splitCommandLine("no-final-nul"), (std::vector<std::string>{"no-final-nul"}));
  // Empty text gives no arguments at all, not one empty argument.
  EXPECT_TRUE(splitCommandLine("").empty());
}

}  // namespace
}  // namespace pimsel
