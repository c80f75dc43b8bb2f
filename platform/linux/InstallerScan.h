#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <unordered_map>

namespace pimsel {

// Whether a package tool is at work, found among the running processes by their names and
// command lines. Listing the processes is cheap; reading a name is not, so each process is
// looked at when it first shows up and once more on the next scan (a freshly forked process
// may not have started its program yet), then only now and then, since a process may still
// become an installer by starting another program in its place. The privilege helpers that do
// exactly that after asking for a password (`pkexec apt install …`) are looked at every scan.
class InstallerScan {
 public:
  bool installerRunning();

 private:
  struct Seen {
    bool installer = false;       // a package tool at work
    bool replacesItself = false;  // a privilege helper that becomes the program it runs
    std::uint64_t scan = 0;       // the last scan that found it
    std::uint64_t nextLook = 0;   // the scan on which to read its name again
  };
  void look(pid_t pid, Seen& seen);

  std::unordered_map<pid_t, Seen> m_seen;
  std::uint64_t m_scan = 0;
  std::string m_commandLine;  // reused between reads
};

}  // namespace pimsel
