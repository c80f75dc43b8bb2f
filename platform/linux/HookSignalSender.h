#pragma once

#include <string>

namespace pimsel {

// Sends the hook signal `name` (interface "com.pimsel", path "/com/pimsel", no arguments, no
// destination) on the session bus and waits until it has left. Returns false with a one-line
// reason in `error` when the name is not a valid signal name or no session bus answers.
bool emitHookSignal(const std::string& name, std::string& error);

}  // namespace pimsel
