#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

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

}  // namespace pimsel
