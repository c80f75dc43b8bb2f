#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/linux/EwmhWindows.h"

namespace pimsel {

// Whether an executable path is the assistant's program.
bool isAssistantExecutable(std::string_view path);

// The assistant's main process: of the running processes whose executable is the assistant's,
// the first (lowest id) whose parent is not one of them, since its helper processes share
// its executable. None when the assistant does not run.
std::optional<int> firstAssistantProcess();

// Whether a window belongs to the assistant: its process runs the assistant's executable, or
// it carries the assistant's window class.
bool isAssistantWindow(EwmhWindows& windows, WindowId window);

// The windows of the application running as `pid`, in the window manager's list order: those of
// that process and, since some windows name no process, those carrying the assistant's class.
std::vector<WindowId> applicationWindows(EwmhWindows& windows, int pid);

}  // namespace pimsel
