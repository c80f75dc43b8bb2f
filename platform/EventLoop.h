#pragma once

#include <cstdint>
#include <functional>

namespace pimsel {

// Identifies a pending timer or delayed work item; 0 is never issued.
using TimerId = std::uint64_t;

// Timers and delayed work on the main thread. Callbacks always run from the loop, never
// inside the call that schedules them.
class EventLoop {
 public:
  virtual ~EventLoop() = default;
  // Runs `work` once, `seconds` from now (0: on the loop's next turn).
  virtual TimerId runAfter(double seconds, std::function<void()> work) = 0;
  // Runs `work` once when the loop's monotonic clock reaches `deadline` (at once when it has
  // passed). Pacing by deadlines keeps a sequence of timers from drifting: a late wakeup
  // shortens the next wait instead of delaying everything after it.
  virtual TimerId runAt(double deadline, std::function<void()> work) = 0;
  // The loop's monotonic clock in seconds; it never jumps with the wall clock.
  virtual double monotonicNow() const = 0;
  // Runs `work` every `seconds`, the first time `seconds` from now. A turn may run up to a
  // tenth of the period early when the loop wakes for something else then, so periodic work
  // rides on wakeups that happen anyway; the turns keep their period on average.
  virtual TimerId runEvery(double seconds, std::function<void()> work) = 0;
  // Stops a pending timer; ids that already fired or were cancelled are ignored.
  virtual void cancel(TimerId id) = 0;
};

}  // namespace pimsel
