#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string_view>
#include <unordered_map>

namespace pimsel {

// Whether a package installer runs, found by the names of the running processes. Listing
// the processes is cheap; reading a name is not, so each process's name is read when it first
// shows up and once more on the next scan (a freshly forked process may not have started its
// program yet), then remembered for as long as the process lives.
class InstallerScan {
 public:
  bool installerRunning();

  // Whether a process name is one of the package tools.
  static bool isInstallerName(std::string_view processName);

 private:
  struct Seen {
    bool installer = false;
    bool confirmed = false;  // its name was read on two scans
    std::uint64_t scan = 0;  // the last scan that found it
  };
  std::unordered_map<pid_t, Seen> m_seen;
  std::uint64_t m_scan = 0;
};

}  // namespace pimsel
