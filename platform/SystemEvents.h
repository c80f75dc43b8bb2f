#pragma once

#include <functional>
#include <string>
#include <vector>

namespace pimsel {

// Notifications from the desktop session. Every handler runs on the main thread.
class SystemEvents {
 public:
  virtual ~SystemEvents() = default;
  // Delivers each hook signal whose name is `prefix` + one of `names`, with its full name.
  // Returns false, after saying why once on standard error, when no session bus answers.
  virtual bool subscribeHookSignals(const std::string& prefix,
                                    const std::vector<std::string>& names,
                                    std::function<void(const std::string& fullName)> handler) = 0;
  // `handler(true)` when the screen locks, `handler(false)` when it unlocks.
  virtual void subscribeScreenLock(std::function<void(bool locked)> handler) = 0;
  // The machine or its screens woke.
  virtual void subscribeWake(std::function<void()> handler) = 0;
};

}  // namespace pimsel
