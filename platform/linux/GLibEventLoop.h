#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/EventLoop.h"

typedef struct _GSource GSource;

namespace pimsel {

// Timers and delayed work on GLib's default main context, where the window, the bus and the
// sound server deliver their events too: everything runs on one thread.
//
// Every timer lives on one GLib source whose ready time is the earliest deadline, kept in
// microseconds on the monotonic clock: the main loop polls one source for all of them, a
// deadline is never rounded to whole milliseconds, and re-arming a timer allocates nothing
// once the table has grown to the pet's usual handful of timers.
class GLibEventLoop : public EventLoop {
 public:
  GLibEventLoop();
  GLibEventLoop(const GLibEventLoop&) = delete;
  GLibEventLoop& operator=(const GLibEventLoop&) = delete;
  ~GLibEventLoop() override;

  TimerId runAfter(double seconds, std::function<void()> work) override;
  TimerId runEvery(double seconds, std::function<void()> work) override;
  TimerId runAt(double deadline, std::function<void()> work) override;
  double monotonicNow() const override;
  void cancel(TimerId id) override;

 private:
  struct Timer {
    std::int64_t deadline;   // microseconds on GLib's monotonic clock
    std::uint64_t sequence;  // ties fire in the order they were scheduled
    TimerId id;
    std::int64_t period;  // microseconds; repeating timers only
    bool repeating;
    std::function<void()> work;
  };

  TimerId add(std::int64_t deadline, std::int64_t period, bool repeating,
              std::function<void()> work);
  // Runs every timer due now that was scheduled before this turn began, then re-arms.
  void fireDue();
  void rearm();
  static int dispatch(GSource* source, int (*callback)(void*), void* data);

  GSource* m_source;
  TimerId m_nextId = 1;
  std::uint64_t m_sequence = 0;
  // Few timers at a time (frames, taps, two ticks, a few grace periods): a flat table
  // scanned in full is cheaper than any tree and keeps its storage between turns.
  std::vector<Timer> m_timers;
};

}  // namespace pimsel
