#pragma once

#include <string>
#include <vector>

namespace pimsel {

// Sends the hook signals `names`, in order, on the session bus (interface "com.pimsel", path
// "/com/pimsel", no destination), each with `session` as its one string argument, or with no
// argument when `session` is empty. Returns once the bus has passed them on to every
// listener, so signals sent afterwards by any process arrive after them. Returns false with
// a one-line reason in `error` when a name is not a valid signal name (then nothing is sent)
// or no session bus answers.
bool emitHookSignals(const std::vector<std::string>& names, const std::string& session,
                     std::string& error);

inline bool emitHookSignal(const std::string& name, std::string& error) {
  return emitHookSignals({name}, {}, error);
}

}  // namespace pimsel
