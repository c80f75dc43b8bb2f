/*
 * Stands in for the desktop's event source: each subscribe call stores one handler, replacing the
 * one before, and post, lock and wake run the stored handler synchronously. Raising an event
 * before its subscription does nothing.
 */
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/SystemEvents.h"

namespace pimsel::testing {

// Desktop events that a test raises by hand.
class FakeSystemEvents : public SystemEvents {
 public:
  bool subscribeHookSignals(const std::string& prefix, const std::vector<std::string>& names,
                            HookHandler handler) override {
    hookPrefix = prefix;
    hookNames = names;
    m_hook = std::move(handler);
    // The handler is already stored here, so with busAvailable false the caller is told no but
    // post still reaches it.
    return busAvailable;
  }
  void subscribeScreenLock(std::function<void(bool)> handler) override {
    m_lock = std::move(handler);
  }
  void subscribeWake(std::function<void()> handler) override { m_wake = std::move(handler); }

  void post(const std::string& fullName, const HookSignalOrigin& origin = {}) {
    if (m_hook) m_hook(fullName, origin);
  }
  void lock(bool locked) {
    if (m_lock) m_lock(locked);
  }
  void wake() {
    if (m_wake) m_wake();
  }

  bool busAvailable = true;
  std::string hookPrefix;
  std::vector<std::string> hookNames;

 private:
  HookHandler m_hook;
  std::function<void(bool)> m_lock;
  std::function<void()> m_wake;
};

}  // namespace pimsel::testing
