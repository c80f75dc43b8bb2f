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

// More new ids than this between two scans cost more to look at one by one than a listing.
constexpr pid_t mostNewIdsToLookAt = 48;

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

void InstallerScan::lookIfDue(pid_t pid, Seen& seen, bool isNew) {
  if (isNew) {
    look(pid, seen);
    seen.nextLook = m_scan + 1;
  } else if (seen.replacesItself || m_scan >= seen.nextLook) {
    look(pid, seen);
    seen.nextLook =
        m_scan + lookAgainScans - static_cast<std::uint64_t>(pid) % (lookAgainScans / 2);
  }
  seen.scan = m_scan;
  // What must be looked at again on the next scan, listed or not: a process new at this one,
  // a privilege helper, a package tool (to notice at once that it ended).
  if (seen.nextLook == m_scan + 1 || seen.replacesItself || seen.installer)
    m_lookNextScan.push_back(pid);
}

void InstallerScan::listAll() {
  m_lookNextScan.clear();
  DIR* proc = ::opendir("/proc");
  if (!proc) {
    m_seen.clear();
    return;
  }
  while (const dirent* entry = ::readdir(proc)) {
    const std::optional<pid_t> pid = pidOfEntry(entry->d_name);
    if (!pid) continue;
    auto [it, isNew] = m_seen.try_emplace(*pid);
    lookIfDue(*pid, it->second, isNew);
  }
  ::closedir(proc);
  // Forget the processes that ended, so a reused id is looked at afresh.
  std::erase_if(m_seen, [this](const auto& entry) { return entry.second.scan != m_scan; });
}

void InstallerScan::lookAtNewIds(pid_t since, pid_t last) {
  m_lookingAgain.swap(m_lookNextScan);
  m_lookNextScan.clear();
  std::array<char, 32> path{};
  for (pid_t id = since + 1; id <= last; ++id) {
    std::snprintf(path.data(), path.size(), "/proc/%d", static_cast<int>(id));
    // Gone already, or a thread of a process that ended. (A thread is looked at like a
    // process: it bears its process's name until it names itself, so it answers the same.)
    if (::access(path.data(), F_OK) != 0) continue;
    Seen& seen = m_seen[id] = Seen{};  // an id handed out again is a new process
    lookIfDue(id, seen, true);
  }
  // The other known processes wait for the next listing, which also forgets those that ended.
  for (const pid_t pid : m_lookingAgain) {
    const auto found = m_seen.find(pid);
    if (found == m_seen.end() || found->second.scan == m_scan) continue;
    std::snprintf(path.data(), path.size(), "/proc/%d", static_cast<int>(pid));
    if (::access(path.data(), F_OK) != 0) {
      m_seen.erase(found);
      continue;
    }
    lookIfDue(pid, found->second, false);
  }
}

bool InstallerScan::installerRunning() {
  ++m_scan;
  const std::optional<pid_t> last = lastHandedOutProcessId();
  // Listed again now and then in any case, and whenever the ids handed out since cannot be
  // told (the first scan, an unreadable count, ids that started over) or are many.
  if (!last || m_lastId == 0 || *last < m_lastId || *last - m_lastId > mostNewIdsToLookAt ||
      m_scan >= m_nextListing) {
    listAll();
    ++m_listings;
    m_nextListing = m_scan + m_listEvery;
  } else {
    lookAtNewIds(m_lastId, *last);
  }
  m_lastId = last.value_or(0);
  return std::any_of(m_seen.begin(), m_seen.end(),
                     [](const auto& entry) { return entry.second.installer; });
}

std::optional<pid_t> lastHandedOutProcessId() {
  const int fd = ::open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::array<char, 128> text{};
  const ssize_t length = ::read(fd, text.data(), text.size() - 1);
  ::close(fd);
  if (length < 1) return std::nullopt;
  // "0.12 0.08 0.01 2/345 6789\n": the last field.
  std::string_view line(text.data(), static_cast<std::size_t>(length));
  while (!line.empty() && (line.back() == '\n' || line.back() == ' '))
    line.remove_suffix(1);
  const std::size_t space = line.rfind(' ');
  if (space == std::string_view::npos) return std::nullopt;
  const std::string field(line.substr(space + 1));
  return parseProcessId(field.c_str());
}

}  // namespace pimsel
