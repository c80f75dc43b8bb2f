#pragma once

#include <istream>
#include <optional>
#include <string>

namespace pimsel {

// The helper modes, most of them for the assistant's command-line tool; each does its job and
// returns the process's exit status.

// --hook: turns the hook event on `in` into a signal to the pet. Always 0, since a hook must
// never disturb the tool; problems get one line on standard error.
int runHookMode(std::istream& in);

// --install-hooks and --uninstall-hooks: add the pet's hooks and status line to
// ~/.claude/settings.json, or take exactly them out again.
int installHooksMode();
int uninstallHooksMode();

// --autostart on|off: writes the entry in ~/.config/autostart that starts this program at
// login, or removes it (hiding a system-wide entry of the same name, which would still start
// the pet).
int autostartMode(bool on);

// --statusline: keeps ~/.claude/pimsel-limits.json from the status-line update on `in` and
// prints the status line, or hands the same update to the user's own status-line command
// `chained`, which then prints it.
int runStatusLineMode(std::istream& in, const std::optional<std::string>& chained);

}  // namespace pimsel
