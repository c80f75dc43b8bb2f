#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>

#include "platform/Clock.h"
#include "platform/EventLoop.h"

namespace pimsel::testing {

// A wall clock and an event loop that only move when the test says so. Timers fire in order
// of their due time (ties in the order they were scheduled), each seeing the clock at its
// own due time.
class VirtualTime : public Clock, public EventLoop {
 public:
  // Starts at `start` (seconds since 1970, UTC) in a zone `utcOffsetSeconds` east of UTC.
  explicit VirtualTime(Instant start = 1'750'000'000.0, int utcOffsetSeconds = 0)
      : m_start(start), m_utcOffset(utcOffsetSeconds) {}

  // Clock
  Instant now() const override { return m_start + m_elapsed; }
  LocalTime localTime(Instant instant) const override;
  std::optional<Instant> instantOf(const LocalTime& local) const override;

  // EventLoop
  TimerId runAfter(double seconds, std::function<void()> work) override;
  TimerId runEvery(double seconds, std::function<void()> work) override;
  TimerId runAt(double deadline, std::function<void()> work) override;
  double monotonicNow() const override { return m_elapsed; }
  void cancel(TimerId id) override;

  // Moves the clock forward by `seconds`, firing every timer that falls due on the way.
  void advance(double seconds);
  // Fires what is due now (work posted with a delay of 0), without moving the clock.
  void runDue() { advance(0); }
  // Jumps the clock to a local date and time without firing anything.
  void setLocalTime(const LocalTime& local);
  // Every timer from now on fires `seconds` after it falls due, as on a loaded machine where
  // the process wakes late.
  void setWakeupLateness(double seconds) { m_lateness = std::max(seconds, 0.0); }

  std::size_t pendingTimers() const { return m_timers.size(); }
  bool isPending(TimerId id) const;
  // Seconds until the earliest pending timer, if any.
  std::optional<double> nextDueIn() const;

 private:
  struct Timer {
    TimerId id;
    double period;  // 0 for one-shot timers
    std::function<void()> work;
  };
  // Due times count from the start, where a double resolves far finer than near 1.7e9.
  using Key = std::pair<double, std::uint64_t>;  // due time, then scheduling order

  TimerId schedule(double due, double period, std::function<void()> work);

  Instant m_start;
  double m_elapsed = 0;
  double m_lateness = 0;
  int m_utcOffset;
  std::uint64_t m_sequence = 0;
  TimerId m_nextId = 1;
  std::map<Key, Timer> m_timers;
};

}  // namespace pimsel::testing
