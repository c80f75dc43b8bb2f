#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pimsel {

// The autostart entry's file name; the same name in the user's folder overrides a
// system-wide entry.
inline constexpr std::string_view autostartFileName = "pimsel.desktop";

// `program` as one argument of a desktop entry's Exec key: bare when it holds no reserved
// character, else in double quotes with the desktop entry format's escapes, written as a string
// value. None when it is not absolute or holds a control character, which no Exec line can carry.
std::optional<std::string> desktopExecArgument(std::string_view program);

// The entry that starts `program` at login; none when its path cannot be written (see above).
std::optional<std::string> autostartEntryFor(std::string_view program);

// The entry that keeps a system-wide autostart entry of the same name from starting the pet.
std::string hiddenAutostartEntry();

}  // namespace pimsel
