#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace pimsel {

// Whether a package tool is at work, found among the running processes by their names and
// command lines. Listing the processes is cheap; reading a name is not, so each process is
// looked at when it first shows up and once more on the next scan (a freshly forked process
// may not have started its program yet), then only now and then, since a process may still
// become an installer by starting another program in its place. The privilege helpers that do
// exactly that after asking for a password (`pkexec apt install …`) are looked at every scan.
//
// Listing the processes is still most of a scan's cost (the kernel builds an entry for each), so
// a scan lists them only now and then: in between, the ids handed out since the last scan (the
// kernel says which it handed out last) are the only new processes, and each is looked at
// directly, with the few known ones that must be looked at again (new at the last scan,
// privilege helpers, package tools, which are checked for still running on every scan).
class InstallerScan {
 public:
  // The processes are listed whole on the first scan and every `listEvery` scans after (at
  // 1.5 s a scan, half a minute), which also forgets the ended ones; in between only new ids
  // are looked at, unless there are more of them than a listing costs.
  explicit InstallerScan(std::uint64_t listEvery = 20) : m_listEvery(listEvery) {}

  bool installerRunning();
  // How many scans listed every process (for tests).
  std::uint64_t listings() const { return m_listings; }

 private:
  struct Seen {
    bool installer = false;       // a package tool at work
    bool replacesItself = false;  // a privilege helper that becomes the program it runs
    std::uint64_t scan = 0;       // the last scan that found it
    std::uint64_t nextLook = 0;   // the scan on which to read its name again
  };
  void look(pid_t pid, Seen& seen);
  void lookIfDue(pid_t pid, Seen& seen, bool isNew);
  // Every process, from the listing; forgets those that ended.
  void listAll();
  // Only the ids handed out after `since`, up to `last`, and the processes already known.
  void lookAtNewIds(pid_t since, pid_t last);

  std::unordered_map<pid_t, Seen> m_seen;
  // The processes to look at again on the next scan even when it lists nothing, and the same
  // list being worked through (both kept to reuse their memory).
  std::vector<pid_t> m_lookNextScan;
  std::vector<pid_t> m_lookingAgain;
  const std::uint64_t m_listEvery;
  std::uint64_t m_scan = 0;
  std::uint64_t m_nextListing = 0;
  std::uint64_t m_listings = 0;
  pid_t m_lastId = 0;         // the last id handed out at the previous scan; 0 before the first
  std::string m_commandLine;  // reused between reads
};

// The process (or thread) id the kernel handed out last in this process's namespace, from
// /proc/loadavg's last field; none when it cannot be read.
std::optional<pid_t> lastHandedOutProcessId();

}  // namespace pimsel
