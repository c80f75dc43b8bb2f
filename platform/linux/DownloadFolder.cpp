#include "platform/linux/DownloadFolder.h"

#include <dirent.h>

#include <utility>

namespace pimsel {

namespace {

// How often a missing folder is looked for again.
constexpr std::int64_t lookAgainMicroseconds = 15 * G_USEC_PER_SEC;

std::string baseName(GFile* file) {
  gchar* name = g_file_get_basename(file);
  std::string result = name ? name : "";
  g_free(name);
  return result;
}

}  // namespace

DownloadFolder::DownloadFolder(std::filesystem::path folder) : m_folder(std::move(folder)) {
  m_file = g_file_new_for_path(m_folder.c_str());
  watch();
}

DownloadFolder::~DownloadFolder() {
  stopWatching();
  g_object_unref(m_file);
}

std::filesystem::path DownloadFolder::userDownloadFolder() {
  if (const gchar* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD))
    return std::filesystem::path(folder);
  return std::filesystem::path(g_get_home_dir()) / "Downloads";
}

std::span<const std::string> DownloadFolder::names() {
  switch (m_mode) {
    case Mode::watching:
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
  // The monitor comes first, so that nothing created during the listing goes unseen.
  m_monitor = g_file_monitor_directory(m_file, G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr);
  if (m_monitor) g_signal_connect(m_monitor, "changed", G_CALLBACK(onChanged), this);
  m_mode = m_monitor ? Mode::watching : Mode::listing;
  relist();
}

void DownloadFolder::stopWatching() {
  if (m_monitor) {
    g_signal_handlers_disconnect_by_data(m_monitor, this);
    g_file_monitor_cancel(m_monitor);
    g_object_unref(m_monitor);
    m_monitor = nullptr;
  }
  m_names.clear();
  m_positions.clear();
}

void DownloadFolder::relist() {
  m_names.clear();
  m_positions.clear();
  // An unreadable folder holds no downloads.
  DIR* folder = ::opendir(m_folder.c_str());
  if (!folder) return;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") add(std::string(name));
  }
  ::closedir(folder);
}

void DownloadFolder::add(std::string name) {
  if (name.empty() || m_positions.contains(name)) return;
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
}

void DownloadFolder::onChanged(GFileMonitor*, GFile* file, GFile* otherFile,
                               GFileMonitorEvent event, gpointer self) {
  auto* folder = static_cast<DownloadFolder*>(self);
  if (g_file_equal(file, folder->m_file)) {
    // The folder itself went away or moved: nothing is known about it until it is back.
    if (event == G_FILE_MONITOR_EVENT_DELETED || event == G_FILE_MONITOR_EVENT_MOVED ||
        event == G_FILE_MONITOR_EVENT_MOVED_OUT || event == G_FILE_MONITOR_EVENT_RENAMED ||
        event == G_FILE_MONITOR_EVENT_UNMOUNTED) {
      folder->stopWatching();
      folder->m_mode = Mode::absent;
    }
    return;
  }
  switch (event) {
    case G_FILE_MONITOR_EVENT_CREATED:
    case G_FILE_MONITOR_EVENT_MOVED_IN:
      folder->add(baseName(file));
      break;
    case G_FILE_MONITOR_EVENT_DELETED:
    case G_FILE_MONITOR_EVENT_MOVED_OUT:
      folder->remove(baseName(file));
      break;
    case G_FILE_MONITOR_EVENT_RENAMED:
      folder->remove(baseName(file));
      if (otherFile) folder->add(baseName(otherFile));
      break;
    default:
      break;
  }
}

}  // namespace pimsel
