#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace pimsel {

class EwmhWindows;

// A window id as a terminal hands it to its programs in WINDOWID (decimal); none when the
// text is anything else.
std::optional<std::uint64_t> parseWindowId(std::string_view text);

// The managed window of the terminal or editor a hook runs in: the window named by
// `claimed` (WINDOWID) when it lies in a managed window, else the window of the nearest
// process in `lineage` that owns one.
std::optional<std::uint64_t> sessionWindowIn(EwmhWindows& windows,
                                             std::optional<std::uint64_t> claimed,
                                             const std::vector<pid_t>& lineage);

// The window this hook process runs in, looked up on $DISPLAY. None without a display, or
// when the X server does not answer within `bound`: the lookup then goes on in a thread that
// is left to the end of the process. Meant for a short-lived process: it sets Xlib's
// process-wide I/O error handler, so that a server lost in the middle of the lookup does not
// end the process before its work is done.
std::optional<std::uint64_t> findSessionWindow(std::chrono::milliseconds bound);

}  // namespace pimsel
