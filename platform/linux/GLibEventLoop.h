#pragma once

#include <functional>
#include <memory>
#include <unordered_map>

#include "platform/EventLoop.h"

namespace pimsel {

// Timers and delayed work on GLib's default main context, where the window, the bus and the
// sound server deliver their events too: everything runs on one thread.
class GLibEventLoop : public EventLoop {
 public:
  GLibEventLoop() = default;
  GLibEventLoop(const GLibEventLoop&) = delete;
  GLibEventLoop& operator=(const GLibEventLoop&) = delete;
  ~GLibEventLoop() override;

  TimerId runAfter(double seconds, std::function<void()> work) override;
  TimerId runEvery(double seconds, std::function<void()> work) override;
  void cancel(TimerId id) override;

  struct Pending;

 private:
  TimerId add(double seconds, bool repeating, std::function<void()> work);
  static int fire(void* data);

  TimerId m_nextId = 1;
  std::unordered_map<TimerId, unsigned> m_sources;  // timer id → GLib source id
};

}  // namespace pimsel
