#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pimsel {

// A file as the kernel's lock table names it: the device of its file system and its inode.
struct LockedFileId {
  unsigned major = 0;
  unsigned minor = 0;
  std::uint64_t inode = 0;
  bool operator==(const LockedFileId&) const = default;
};

// Whether the kernel's lock table (the text of /proc/locks) shows a lock held on one of
// `files`; requests still waiting for a lock are not held locks.
bool lockTableHolds(std::string_view table, std::span<const LockedFileId> files);

// The lock files of the package managers: dpkg's frontend lock, which apt and dpkg take for
// the whole of an operation, and rpm's transaction lock in its old and new places.
std::vector<std::filesystem::path> packageManagerLockFiles();

// Whether a package manager holds its lock. The lock files are root's and cannot be opened
// to test the lock, so the kernel's lock table is read instead and matched by device and
// inode, which a plain stat() gives to anyone.
//
// Reading the table is dear: the kernel waits for every processor to pass a quiescent point
// first, which puts the reader to sleep. A lock is only taken on an open file, so the lock
// files' folders are watched for opens and the table is read only after one, or while a lock
// was held at the last reading. Nothing waits on the watch: its events are collected when
// asked.
class PackageLocks {
 public:
  PackageLocks(std::vector<std::filesystem::path> lockFiles, std::filesystem::path lockTable);
  ~PackageLocks();
  PackageLocks(const PackageLocks&) = delete;
  PackageLocks& operator=(const PackageLocks&) = delete;

  bool anyHeld();

 private:
  struct WatchedFolder {
    std::filesystem::path folder;
    int watch = -1;  // none while the folder is missing
  };
  // Whether a lock file may have been opened since the last call, or it cannot be known.
  bool lockFileOpenedSince();
  // Watches the nearest existing folder above `folder` for folders made in it.
  bool watchNearestParent(const std::filesystem::path& folder);

  std::vector<std::filesystem::path> m_lockFiles;
  std::vector<std::string> m_lockNames;  // the lock files' own names, as the watch reports them
  std::filesystem::path m_lockTable;
  std::vector<LockedFileId> m_ids;  // reused between readings
  std::string m_table;
  int m_watch = -1;
  std::vector<WatchedFolder> m_folders;
  bool m_lookForFolders = true;  // a missing folder may have appeared
  bool m_tableRead = false;      // once the table has been read whole
  bool m_heldAtLastReading = false;
};

}  // namespace pimsel
