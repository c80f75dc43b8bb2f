#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pimsel {

// The names in one folder (one level, hidden names included) that a filter keeps, kept
// current through inotify so that asking costs no listing. At most `capacity` names are
// held, so a folder with a million entries costs little memory; when the kernel's event
// queue overflows, or the names held run out while more were left out, the folder is listed
// again. Where inotify cannot be had the folder is listed on every call instead; a folder
// that is missing is looked for again now and then. Events are read on the default
// GMainContext.
class DownloadFolder {
 public:
  using Filter = std::function<bool(std::string_view name)>;

  static constexpr std::size_t defaultCapacity = 1024;

  explicit DownloadFolder(std::filesystem::path folder, Filter keep = {},
                          std::size_t capacity = defaultCapacity);
  ~DownloadFolder();
  DownloadFolder(const DownloadFolder&) = delete;
  DownloadFolder& operator=(const DownloadFolder&) = delete;

  // The kept names as last seen; valid until the next call.
  std::span<const std::string> names();

  // How many times the folder was listed (for tests).
  std::size_t listings() const { return m_listings; }

  // The user's download folder: the XDG one, else Downloads in the home folder.
  static std::filesystem::path userDownloadFolder();

 private:
  enum class Mode { absent, watching, listing };

  void watch();
  void stopWatching();
  void relist();
  void readEvents();
  void add(std::string name);
  void remove(const std::string& name);

  std::filesystem::path m_folder;
  Filter m_keep;
  std::size_t m_capacity;
  Mode m_mode = Mode::absent;
  int m_inotify = -1;
  unsigned m_source = 0;
  std::vector<std::string> m_names;
  std::unordered_map<std::string, std::size_t> m_positions;  // name → index in m_names
  bool m_leftOut = false;  // kept names were dropped for want of room
  bool m_stale = false;    // events were lost: list again before answering
  std::size_t m_listings = 0;
  std::int64_t m_lastLook = 0;  // monotonic µs of the last attempt to watch the folder
};

}  // namespace pimsel
