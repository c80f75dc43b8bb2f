#include "platform/linux/InstallerScan.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

#include "platform/linux/InstallerCommands.h"
#include "platform/linux/ProcessInfo.h"

namespace pimsel {

namespace {

// How often a known process's name is read again, in scans (at 1.5 s a scan, five minutes):
// reading every name often would cost more than the rest of the probe tick, and the package
// managers that start in another program's place (apt, dpkg, rpm) show by their locks anyway.
// Each process gets its own phase, so that the reads spread over the scans.
constexpr std::uint64_t lookAgainScans = 200;

// Privilege helpers that start the command they were given in their own place.
constexpr std::array<std::string_view, 2> selfReplacingHelpers = {"pkexec", "doas"};

// Command lines longer than this are cut: the command word comes early.
constexpr std::size_t longestCommandLine = 4096;

std::optional<pid_t> pidOfEntry(const char* name) {
  if (name[0] < '1' || name[0] > '9') return std::nullopt;
  return parseProcessId(name);
}

void readCommandLine(pid_t pid, std::string& into) {
  into.clear();
  std::array<char, 32> path{};
  std::snprintf(path.data(), path.size(), "/proc/%d/cmdline", static_cast<int>(pid));
  const int fd = ::open(path.data(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  std::array<char, 1024> buffer{};
  ssize_t got = 0;
  while (into.size() < longestCommandLine && (got = ::read(fd, buffer.data(), buffer.size())) > 0)
    into.append(buffer.data(), static_cast<std::size_t>(got));
  ::close(fd);
}

}  // namespace

void InstallerScan::look(pid_t pid, Seen& seen) {
  const std::string name = processNameOf(pid);
  seen.replacesItself = std::find(selfReplacingHelpers.begin(), selfReplacingHelpers.end(), name) !=
                        selfReplacingHelpers.end();
  seen.installer = false;
  if (!isInstallerName(name)) return;
  readCommandLine(pid, m_commandLine);
  seen.installer = installerAtWork(name, splitCommandLine(m_commandLine));
}

bool InstallerScan::installerRunning() {
  DIR* proc = ::opendir("/proc");
  if (!proc) return false;
  ++m_scan;
  bool found = false;
  while (const dirent* entry = ::readdir(proc)) {
    const std::optional<pid_t> pid = pidOfEntry(entry->d_name);
    if (!pid) continue;
    auto [it, isNew] = m_seen.try_emplace(*pid);
    Seen& seen = it->second;
    if (isNew) {
      look(*pid, seen);
      seen.nextLook = m_scan + 1;
    } else if (seen.replacesItself || m_scan >= seen.nextLook) {
      look(*pid, seen);
      seen.nextLook =
          m_scan + lookAgainScans - static_cast<std::uint64_t>(*pid) % (lookAgainScans / 2);
    }
    seen.scan = m_scan;
    found = found || seen.installer;
  }
  ::closedir(proc);
  // Forget the processes that ended, so a reused id is looked at afresh.
  std::erase_if(m_seen, [this](const auto& entry) { return entry.second.scan != m_scan; });
  return found;
}

}  // namespace pimsel
