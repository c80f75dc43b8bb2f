#include "platform/linux/GLibEventLoop.h"

#include <glib.h>

#include <algorithm>
#include <cmath>

namespace pimsel {

namespace {

struct LoopSource {
  GSource base;
  GLibEventLoop* loop;
};

// The most a repeating timer runs early to share a wakeup (µs).
constexpr std::int64_t maxEarly = 250'000;

// Seconds to microseconds; what cannot be a wait (NaN, infinities) counts as none, as it
// always has.
std::int64_t microseconds(double seconds) {
  if (!std::isfinite(seconds) || seconds <= 0) return 0;
  return static_cast<std::int64_t>(std::min(std::ceil(seconds * 1e6), 1e15));
}

}  // namespace

GLibEventLoop::GLibEventLoop() {
  static GSourceFuncs funcs{nullptr, nullptr, &GLibEventLoop::dispatch, nullptr, nullptr, nullptr};
  m_source = g_source_new(&funcs, sizeof(LoopSource));
  reinterpret_cast<LoopSource*>(m_source)->loop = this;
  g_source_set_priority(m_source, G_PRIORITY_DEFAULT);
  g_source_set_name(m_source, "pimsel timers");
  g_source_attach(m_source, nullptr);
  m_timers.reserve(32);
}

GLibEventLoop::~GLibEventLoop() {
  g_source_destroy(m_source);
  g_source_unref(m_source);
}

double GLibEventLoop::monotonicNow() const {
  return static_cast<double>(g_get_monotonic_time()) * 1e-6;
}

TimerId GLibEventLoop::runAfter(double seconds, std::function<void()> work) {
  return add(g_get_monotonic_time() + microseconds(seconds), 0, false, std::move(work));
}

TimerId GLibEventLoop::runEvery(double seconds, std::function<void()> work) {
  const std::int64_t period = microseconds(seconds);
  return add(g_get_monotonic_time() + period, period, true, std::move(work));
}

TimerId GLibEventLoop::runAt(double deadline, std::function<void()> work) {
  const std::int64_t now = g_get_monotonic_time();
  const std::int64_t at = std::isfinite(deadline) && deadline * 1e6 < 9e18
                              ? std::max(now, static_cast<std::int64_t>(std::ceil(deadline * 1e6)))
                              : now;
  return add(at, 0, false, std::move(work));
}

TimerId GLibEventLoop::add(std::int64_t deadline, std::int64_t period, bool repeating,
                           std::function<void()> work) {
  const TimerId id = m_nextId++;
  m_timers.push_back(Timer{deadline, m_sequence++, id, period, repeating, std::move(work)});
  rearm();
  return id;
}

void GLibEventLoop::cancel(TimerId id) {
  auto it = std::find_if(m_timers.begin(), m_timers.end(),
                         [id](const Timer& timer) { return timer.id == id; });
  if (it == m_timers.end()) return;
  if (it != m_timers.end() - 1) *it = std::move(m_timers.back());
  m_timers.pop_back();
  rearm();
}

void GLibEventLoop::rearm() {
  std::int64_t earliest = -1;
  for (const Timer& timer : m_timers)
    if (earliest < 0 || timer.deadline < earliest) earliest = timer.deadline;
  g_source_set_ready_time(m_source, earliest);
}

void GLibEventLoop::fireDue() {
  const std::int64_t now = g_get_monotonic_time();
  // Work scheduled while this turn runs waits for the next one, even when due at once, so a
  // timer that keeps re-posting itself cannot hold the loop.
  const std::uint64_t turnBegan = m_sequence;
  for (;;) {
    auto due = m_timers.end();
    for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
      // A repeating timer shares a wakeup that comes a little before it is due, instead of
      // waking the process again moments later; its next turn still counts from its deadline.
      const std::int64_t early = it->repeating ? std::min(it->period / 10, maxEarly) : 0;
      if (it->deadline - early > now || it->sequence >= turnBegan) continue;
      if (due == m_timers.end() || it->deadline < due->deadline ||
          (it->deadline == due->deadline && it->sequence < due->sequence))
        due = it;
    }
    if (due == m_timers.end()) break;
    if (due->repeating) {
      // The next turn is due a period after this one was due; turns missed in a stall are
      // skipped rather than run back to back.
      due->deadline += due->period;
      if (due->deadline <= now) due->deadline = now + due->period;
      due->sequence = m_sequence++;
      // A copy, so the work may cancel its own timer.
      auto work = due->work;
      work();
    } else {
      // Forget the timer first: the work may schedule or cancel timers, including this one.
      std::function<void()> work = std::move(due->work);
      if (due != m_timers.end() - 1) *due = std::move(m_timers.back());
      m_timers.pop_back();
      work();
    }
  }
  rearm();
}

int GLibEventLoop::dispatch(GSource* source, int (*)(void*), void*) {
  reinterpret_cast<LoopSource*>(source)->loop->fireDue();
  return G_SOURCE_CONTINUE;
}

}  // namespace pimsel
