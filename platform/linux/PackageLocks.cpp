#include "platform/linux/PackageLocks.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>

namespace pimsel {

namespace {

// The lock table of a busy machine is a few kilobytes; a runaway one is not read past this.
constexpr std::size_t longestTable = 4 << 20;

bool parseNumber(std::string_view text, int base, std::uint64_t& value) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return error == std::errc() && end == text.data() + text.size();
}

// "fe:00:10954012": major and minor in hexadecimal, the inode in decimal.
bool parseFileId(std::string_view field, LockedFileId& id) {
  const std::size_t first = field.find(':');
  if (first == field.npos) return false;
  const std::size_t second = field.find(':', first + 1);
  if (second == field.npos) return false;
  std::uint64_t major = 0, minor = 0;
  if (!parseNumber(field.substr(0, first), 16, major) ||
      !parseNumber(field.substr(first + 1, second - first - 1), 16, minor) ||
      !parseNumber(field.substr(second + 1), 10, id.inode) || major > 0xfffff || minor > 0xfffff) {
    return false;
  }
  id.major = static_cast<unsigned>(major);
  id.minor = static_cast<unsigned>(minor);
  return true;
}

// "1: POSIX  ADVISORY  WRITE 4242 fe:00:10954012 0 EOF"; a waiting request reads
// "1: -> POSIX ...". The file is the first field with two colons.
bool lineHolds(std::string_view line, std::span<const LockedFileId> files) {
  bool first = true;
  while (!line.empty()) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start == line.npos) break;
    line.remove_prefix(start);
    const std::size_t end = std::min(line.find(' '), line.size());
    const std::string_view field = line.substr(0, end);
    line.remove_prefix(end);
    if (first) {
      first = false;
      continue;  // the entry's number
    }
    if (field == "->") return false;
    LockedFileId id;
    if (parseFileId(field, id)) return std::find(files.begin(), files.end(), id) != files.end();
  }
  return false;
}

bool readTable(const std::filesystem::path& path, std::string& into) {
  into.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  char buffer[8192];
  ssize_t got = 0;
  while (into.size() < longestTable && (got = ::read(fd, buffer, sizeof buffer)) > 0)
    into.append(buffer, static_cast<std::size_t>(got));
  ::close(fd);
  return got >= 0;
}

}  // namespace

bool lockTableHolds(std::string_view table, std::span<const LockedFileId> files) {
  if (files.empty()) return false;
  while (!table.empty()) {
    const std::size_t end = std::min(table.find('\n'), table.size());
    if (lineHolds(table.substr(0, end), files)) return true;
    table.remove_prefix(std::min(end + 1, table.size()));
  }
  return false;
}

std::vector<std::filesystem::path> packageManagerLockFiles() {
  return {"/var/lib/dpkg/lock-frontend", "/usr/lib/sysimage/rpm/.rpm.lock",
          "/var/lib/rpm/.rpm.lock"};
}

PackageLocks::PackageLocks(std::vector<std::filesystem::path> lockFiles,
                           std::filesystem::path lockTable)
    : m_lockFiles(std::move(lockFiles)),
      m_lockTable(std::move(lockTable)),
      m_watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  for (const std::filesystem::path& file : m_lockFiles) {
    m_lockNames.push_back(file.filename().native());
    const std::filesystem::path folder = file.parent_path();
    if (std::none_of(m_folders.begin(), m_folders.end(),
                     [&](const WatchedFolder& watched) { return watched.folder == folder; }))
      m_folders.push_back({folder});
  }
}

PackageLocks::~PackageLocks() {
  if (m_watch >= 0) ::close(m_watch);
}

bool PackageLocks::lockFileOpenedSince() {
  // Without a watch (the user's inotify instances used up) every reading looks at the table.
  if (m_watch < 0) return true;
  bool opened = false;
  // A folder that appears (a package manager installed meanwhile) is watched from then on.
  // Until then the nearest folder above it that exists is watched for what is made in it, so
  // that nothing is tried again before something could have changed.
  if (m_lookForFolders) {
    m_lookForFolders = false;
    for (WatchedFolder& folder : m_folders) {
      if (folder.watch >= 0) continue;
      folder.watch = ::inotify_add_watch(m_watch, folder.folder.c_str(), IN_OPEN | IN_ONLYDIR);
      if (folder.watch >= 0) {
        opened = true;
      } else if (!watchNearestParent(folder.folder)) {
        m_lookForFolders = true;  // no watch to be had: try again at the next reading
      }
    }
  }
  alignas(inotify_event) char buffer[4096];
  ssize_t got = 0;
  while ((got = ::read(m_watch, buffer, sizeof buffer)) > 0) {
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      // Something was made in a watched folder: perhaps a missing folder.
      if (event->mask & (IN_CREATE | IN_MOVED_TO)) m_lookForFolders = true;
      if (event->mask & (IN_Q_OVERFLOW | IN_IGNORED)) {
        opened = true;  // events were lost, or a folder went away
        m_lookForFolders = true;
        for (WatchedFolder& folder : m_folders)
          if (event->mask & IN_IGNORED && folder.watch == event->wd) folder.watch = -1;
        continue;
      }
      if (event->len == 0) continue;  // the folder itself was listed
      opened = opened || std::find(m_lockNames.begin(), m_lockNames.end(),
                                   std::string_view(event->name)) != m_lockNames.end();
    }
  }
  return opened;
}

bool PackageLocks::watchNearestParent(const std::filesystem::path& folder) {
  for (std::filesystem::path above = folder.parent_path(); !above.empty();
       above = above.parent_path()) {
    // Added to whatever the folder is watched for already (it may hold a lock file itself).
    if (::inotify_add_watch(m_watch, above.c_str(),
                            IN_CREATE | IN_MOVED_TO | IN_ONLYDIR | IN_MASK_ADD) >= 0)
      return true;
    if (above == above.parent_path()) break;
  }
  return false;
}

bool PackageLocks::anyHeld() {
  // A lock free at the last reading stays free until somebody opens a lock file.
  if (!lockFileOpenedSince() && m_tableRead && !m_heldAtLastReading) return false;
  // The files are looked up each time: a package manager may make its lock file anew.
  m_ids.clear();
  for (const std::filesystem::path& file : m_lockFiles) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) continue;
    m_ids.push_back(LockedFileId{::major(status.st_dev), ::minor(status.st_dev),
                                 static_cast<std::uint64_t>(status.st_ino)});
  }
  if (m_ids.empty()) {
    m_tableRead = true;
    m_heldAtLastReading = false;
    return false;
  }
  m_tableRead = readTable(m_lockTable, m_table);
  m_heldAtLastReading = m_tableRead && lockTableHolds(m_table, m_ids);
  return m_heldAtLastReading;
}

}  // namespace pimsel
