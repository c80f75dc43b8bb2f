#pragma once

#include <gio/gio.h>

#include <filesystem>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace pimsel {

// The names in one folder (one level, hidden names included), kept current by a file monitor
// so that asking costs no listing. Where no monitor can be had the folder is listed on every
// call instead; a folder that is missing is looked for again now and then. The monitor
// reports on the default GMainContext.
class DownloadFolder {
 public:
  explicit DownloadFolder(std::filesystem::path folder);
  ~DownloadFolder();
  DownloadFolder(const DownloadFolder&) = delete;
  DownloadFolder& operator=(const DownloadFolder&) = delete;

  // The names as the monitor last reported them; valid until the next call.
  std::span<const std::string> names();

  // The user's download folder: the XDG one, else Downloads in the home folder.
  static std::filesystem::path userDownloadFolder();

 private:
  enum class Mode { absent, watching, listing };

  void watch();
  void stopWatching();
  void relist();
  void add(std::string name);
  void remove(const std::string& name);
  static void onChanged(GFileMonitor* monitor, GFile* file, GFile* otherFile,
                        GFileMonitorEvent event, gpointer self);

  std::filesystem::path m_folder;
  Mode m_mode = Mode::absent;
  GFile* m_file = nullptr;
  GFileMonitor* m_monitor = nullptr;
  std::vector<std::string> m_names;
  std::unordered_map<std::string, std::size_t> m_positions;  // name → index in m_names
  std::int64_t m_lastLook = 0;  // monotonic µs of the last attempt to watch the folder
};

}  // namespace pimsel
