#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pimsel {

// The executable path of a running process, as /proc shows it; none when the process is gone
// or belongs to someone we may not look at.
std::optional<std::string> executablePathOf(pid_t pid);

// The short name of a running process (at most 15 bytes); empty when it cannot be read.
std::string processNameOf(pid_t pid);

// Our own executable path, or empty if it cannot be read.
std::string ownExecutablePath();

// A process id written in decimal, as sound servers and buses hand it over; none when the
// text is not a positive process id.
std::optional<pid_t> parseProcessId(const char* text);

// The parent process of `pid`, as /proc/PID/stat tells it; none when it cannot be read.
// `procRoot` lets tests point at a made-up /proc.
std::optional<pid_t> parentProcessOf(pid_t pid, std::string_view procRoot = "/proc");

// `pid` and its ancestors, nearest first, up to (not including) the init process.
std::vector<pid_t> processLineage(pid_t pid, std::string_view procRoot = "/proc");

}  // namespace pimsel
