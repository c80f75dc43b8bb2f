#pragma once

#include <string>
#include <vector>

#include "platform/SystemEvents.h"

namespace pimsel {

// Sends the hook signals `names`, in order, on the session bus (interface "com.pimsel", path
// "/com/pimsel", no destination). Each carries `origin` as the arguments (session id, moment,
// tool use id), signature "(sds)", followed by the window id as a "t" when `origin` names a
// window, or none at all when `origin` is empty. Returns once the
// bus has passed them on to every listener, so signals sent afterwards by any process arrive
// after them. Returns false with a one-line reason in `error` when a name is not a valid
// signal name (then nothing is sent) or no session bus answers.
bool emitHookSignals(const std::vector<std::string>& names, const HookSignalOrigin& origin,
                     std::string& error);

inline bool emitHookSignal(const std::string& name, std::string& error) {
  return emitHookSignals({name}, {}, error);
}

}  // namespace pimsel
