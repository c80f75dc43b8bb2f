#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pimsel {

// Whether a process name is one of the package tools (as the kernel names processes: cut to
// 15 bytes, hence "unattended-upgr").
bool isInstallerName(std::string_view processName);

// Whether a process of a package tool is at work on packages, judged by its command line: it
// installs, removes or upgrades, as opposed to listing, searching, showing or idling (the
// unattended-upgrades shutdown helper waits for the whole session under the same name as
// the upgrader). `arguments` is the whole command line, the program first; for a script it
// starts with the interpreter.
bool installerAtWork(std::string_view processName, std::span<const std::string> arguments);

// A command line as /proc/PID/cmdline holds it: arguments ended by NUL bytes.
std::vector<std::string> splitCommandLine(std::string_view raw);

}  // namespace pimsel
