/*
 * Wraps one folder descriptor and reaches subfolders and files relative to it. A negative
 * descriptor means closed: a failed open yields a closed folder, whose methods return nothing, so
 * a walk needs no separate error path. Each descriptor has one owner, and moving hands it over.
 */
#include "sense/UntrustedFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "sense/UntrustedFile.h"
#include "sense/Utf8.h"

namespace pimsel {
namespace {

constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

}  // namespace

UntrustedFolder::UntrustedFolder(const std::filesystem::path& path) {
  if (!path.empty()) m_fd = ::open(path.c_str(), folderFlags);
}

UntrustedFolder::UntrustedFolder(UntrustedFolder&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)) {}

UntrustedFolder& UntrustedFolder::operator=(UntrustedFolder&& other) noexcept {
  // Without this check, a self-move would close the descriptor and then keep its number.
  if (this != &other) {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = std::exchange(other.m_fd, -1);
  }
  return *this;
}

UntrustedFolder::~UntrustedFolder() {
  if (m_fd >= 0) ::close(m_fd);
}

UntrustedFolder UntrustedFolder::child(const std::string& name) const {
  UntrustedFolder folder;
  if (isOpen()) folder.m_fd = ::openat(m_fd, name.c_str(), folderFlags);
  return folder;
}

std::vector<std::string> UntrustedFolder::names(std::size_t& budget) const {
  std::vector<std::string> found;
  if (!isOpen() || budget == 0) return found;
  // The listing consumes its own descriptor, so this folder stays usable afterwards.
  const int listing = ::openat(m_fd, ".", folderFlags);
  if (listing < 0) return found;
  // On success the stream owns `listing` and closes it with itself; only on failure must it be
  // closed by hand.
  DIR* entries = ::fdopendir(listing);
  if (!entries) {
    ::close(listing);
    return found;
  }
  while (budget > 0) {
    const dirent* entry = ::readdir(entries);
    if (!entry) break;
    // Spent before the skip below, so "." and ".." cost too: three files take 5 from the budget.
    --budget;
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    found.emplace_back(entry->d_name);
  }
  ::closedir(entries);
  // Sorting comes after the cut, so a spent budget keeps whichever entries the system listed
  // first.
  std::sort(found.begin(), found.end());
  return found;
}

std::optional<std::string> UntrustedFolder::readText(const std::string& name,
                                                     std::size_t limit) const {
  if (!isOpen()) return std::nullopt;
  std::optional<std::string> bytes = readUntrustedFileAt(m_fd, name.c_str(), limit);
  if (!bytes || !isWellFormedUtf8(*bytes)) return std::nullopt;
  return bytes;
}

}  // namespace pimsel
