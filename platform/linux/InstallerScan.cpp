#include "platform/linux/InstallerScan.h"

#include <dirent.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <string>

#include "platform/linux/ProcessInfo.h"

namespace pimsel {

namespace {

// Package tools as the kernel names their processes (cut to 15 bytes, hence
// "unattended-upgr"). The package daemons that idle in the background (packagekitd, snapd)
// are left out: their presence says nothing.
constexpr std::array<std::string_view, 12> installerNames = {
    "apt", "apt-get", "aptitude", "dpkg",   "unattended-upgr", "rpm",
    "dnf", "yum",     "zypper",   "pacman", "flatpak",         "snap",
};

std::optional<pid_t> pidOfEntry(const char* name) {
  if (name[0] < '1' || name[0] > '9') return std::nullopt;
  return parseProcessId(name);
}

}  // namespace

bool InstallerScan::isInstallerName(std::string_view processName) {
  return std::find(installerNames.begin(), installerNames.end(), processName) !=
         installerNames.end();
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
    if (isNew || !seen.confirmed) {
      seen.confirmed = !isNew;
      seen.installer = isInstallerName(processNameOf(*pid));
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
