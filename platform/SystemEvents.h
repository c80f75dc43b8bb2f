#pragma once

#include <functional>
#include <string>
#include <vector>

namespace pimsel {

// Notifications from the desktop session. Every handler runs on the main thread.
class SystemEvents {
 public:
  virtual ~SystemEvents() = default;
  // Delivers each hook signal whose name is `prefix` + one of `names`, with its full name and
  // the session id it carries (empty when it carries none). Returns false, after saying why
  // once on standard error, when no session bus answers.
  using HookHandler = std::function<void(const std::string& fullName, const std::string& session)>;
  virtual bool subscribeHookSignals(const std::string& prefix,
                                    const std::vector<std::string>& names, HookHandler handler) = 0;
  // `handler(true)` when the screen locks, `handler(false)` when it unlocks.
  virtual void subscribeScreenLock(std::function<void(bool locked)> handler) = 0;
  // The machine or its screens woke.
  virtual void subscribeWake(std::function<void()> handler) = 0;
};

}  // namespace pimsel
