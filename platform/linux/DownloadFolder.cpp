#include "platform/linux/DownloadFolder.h"

#include <dirent.h>
#include <glib-unix.h>
#include <glib.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace pimsel {

namespace {

// How often a missing folder is looked for again.
constexpr std::int64_t lookAgainMicroseconds = 15 * G_USEC_PER_SEC;

constexpr std::uint32_t watchedEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                        IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

}  // namespace

DownloadFolder::DownloadFolder(std::filesystem::path folder, Filter keep, std::size_t capacity)
    : m_folder(std::move(folder)), m_keep(std::move(keep)), m_capacity(capacity) {
  watch();
}

DownloadFolder::~DownloadFolder() {
  stopWatching();
}

std::filesystem::path DownloadFolder::userDownloadFolder() {
  if (const gchar* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD))
    return std::filesystem::path(folder);
  return std::filesystem::path(g_get_home_dir()) / "Downloads";
}

std::span<const std::string> DownloadFolder::names() {
  switch (m_mode) {
    case Mode::watching:
      // Events may wait unread when the loop has not turned since they came.
      readEvents();
      if (m_stale) relist();
      break;
    case Mode::listing:
      relist();
      break;
    case Mode::absent:
      if (g_get_monotonic_time() - m_lastLook > lookAgainMicroseconds) watch();
      break;
  }
  return m_names;
}

void DownloadFolder::watch() {
  m_lastLook = g_get_monotonic_time();
  stopWatching();
  if (!g_file_test(m_folder.c_str(), G_FILE_TEST_IS_DIR)) {
    m_mode = Mode::absent;
    return;
  }
  // The watch comes first, so that nothing created during the listing goes unseen.
  m_inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (m_inotify >= 0 && inotify_add_watch(m_inotify, m_folder.c_str(), watchedEvents) < 0) {
    ::close(m_inotify);
    m_inotify = -1;
  }
  if (m_inotify >= 0) {
    m_source = g_unix_fd_add(
        m_inotify, G_IO_IN,
        [](int, GIOCondition, gpointer self) -> gboolean {
          auto* folder = static_cast<DownloadFolder*>(self);
          folder->readEvents();
          // Lost events are made good at once, so the box never waits on a phantom.
          if (folder->m_mode == Mode::watching && folder->m_stale) folder->relist();
          return G_SOURCE_CONTINUE;
        },
        this);
  }
  m_mode = m_inotify >= 0 ? Mode::watching : Mode::listing;
  relist();
}

void DownloadFolder::stopWatching() {
  if (m_source) {
    g_source_remove(m_source);
    m_source = 0;
  }
  if (m_inotify >= 0) {
    ::close(m_inotify);
    m_inotify = -1;
  }
  m_names.clear();
  m_positions.clear();
  m_leftOut = false;
  m_stale = false;
}

void DownloadFolder::relist() {
  ++m_listings;
  m_names.clear();
  m_positions.clear();
  m_leftOut = false;
  m_stale = false;
  // An unreadable folder holds no downloads.
  DIR* folder = ::opendir(m_folder.c_str());
  if (!folder) return;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") add(std::string(name));
  }
  ::closedir(folder);
}

void DownloadFolder::readEvents() {
  if (m_inotify < 0) return;
  alignas(inotify_event) char buffer[16 * 1024];
  for (;;) {
    const ssize_t got = ::read(m_inotify, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if (event->mask & IN_Q_OVERFLOW) {
        m_stale = true;
        continue;
      }
      if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) {
        // The folder itself went away or moved: nothing is known about it until it is back.
        stopWatching();
        m_mode = Mode::absent;
        return;
      }
      if (event->len == 0) continue;
      std::string name(event->name);
      if (event->mask & (IN_CREATE | IN_MOVED_TO)) {
        add(std::move(name));
      } else if (event->mask & (IN_DELETE | IN_MOVED_FROM)) {
        remove(name);
      }
    }
  }
}

void DownloadFolder::add(std::string name) {
  if (name.empty() || (m_keep && !m_keep(name)) || m_positions.contains(name)) return;
  if (m_names.size() >= m_capacity) {
    m_leftOut = true;
    return;
  }
  m_positions.emplace(name, m_names.size());
  m_names.push_back(std::move(name));
}

void DownloadFolder::remove(const std::string& name) {
  const auto found = m_positions.find(name);
  if (found == m_positions.end()) return;
  const std::size_t position = found->second;
  m_positions.erase(found);
  // The last name takes the place of the removed one; the order of names means nothing.
  if (position + 1 != m_names.size()) {
    m_names[position] = std::move(m_names.back());
    m_positions[m_names[position]] = position;
  }
  m_names.pop_back();
  // Names left out for want of room may still be there: only a listing can tell.
  if (m_names.empty() && m_leftOut) m_stale = true;
}

}  // namespace pimsel
