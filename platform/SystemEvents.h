#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pimsel {

// What a hook signal says about where it comes from; every part is optional.
struct HookSignalOrigin {
  std::string session;           // the assistant's session id; empty: the anonymous session
  std::optional<double> sentAt;  // when its hook event happened (seconds since 1970, UTC)
  std::string toolUseId;         // the tool use it belongs to
  // The desktop window (an X11 window id) the session runs in; none when it has none or the
  // hook could not tell.
  std::optional<std::uint64_t> window;
};

// Notifications from the desktop session. Every handler runs on the main thread.
class SystemEvents {
 public:
  virtual ~SystemEvents() = default;
  // Delivers each hook signal whose name is `prefix` + one of `names`, with its full name and
  // the origin it carries. Returns false, after saying why once on standard error, when no
  // session bus answers.
  using HookHandler =
      std::function<void(const std::string& fullName, const HookSignalOrigin& origin)>;
  virtual bool subscribeHookSignals(const std::string& prefix,
                                    const std::vector<std::string>& names, HookHandler handler) = 0;
  // `handler(true)` when the screen locks, `handler(false)` when it unlocks.
  virtual void subscribeScreenLock(std::function<void(bool locked)> handler) = 0;
  // The machine or its screens woke.
  virtual void subscribeWake(std::function<void()> handler) = 0;
};

}  // namespace pimsel
