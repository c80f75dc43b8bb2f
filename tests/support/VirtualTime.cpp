/*
 * Runs timers against simulated seconds that move only in advance(). Each of the run methods goes
 * through schedule, which files the timer in a map ordered by due time and then sequence number,
 * so the next one is the first entry. Wall time is m_start plus m_elapsed, and setting it moves
 * only m_start, so due times stay as they were.
 */
#include "tests/support/VirtualTime.h"

#include <cmath>
#include <ctime>

#include "platform/BrokenDownTime.h"

namespace pimsel::testing {

LocalTime VirtualTime::localTime(Instant instant) const {
  // Floor rounds towards the earlier second for instants before 1970 too: -0.5 becomes -1, where a
  // plain cast would give 0.
  const auto shifted = static_cast<std::time_t>(std::floor(instant + m_utcOffset));
  std::tm tm{};
  gmtime_r(&shifted, &tm);
  return localTimeFrom(tm);
}

std::optional<Instant> VirtualTime::instantOf(const LocalTime& local) const {
  std::tm tm = brokenDownFrom(local);
  return static_cast<Instant>(timegm(&tm)) - m_utcOffset;
}

TimerId VirtualTime::runAfter(double seconds, std::function<void()> work) {
  return schedule(m_elapsed + std::max(seconds, 0.0), 0, std::move(work));
}

TimerId VirtualTime::runEvery(double seconds, std::function<void()> work) {
  return schedule(m_elapsed + std::max(seconds, 0.0), seconds, std::move(work));
}

TimerId VirtualTime::runAt(double deadline, std::function<void()> work) {
  return schedule(std::max(deadline, m_elapsed), 0, std::move(work));
}

TimerId VirtualTime::schedule(double due, double period, std::function<void()> work) {
  const TimerId id = m_nextId++;
  m_timers.emplace(Key{due, m_sequence++}, Timer{id, period, std::move(work)});
  return id;
}

void VirtualTime::cancel(TimerId id) {
  for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
    if (it->second.id == id) {
      m_timers.erase(it);
      return;
    }
  }
}

bool VirtualTime::isPending(TimerId id) const {
  for (const auto& [key, timer] : m_timers)
    if (timer.id == id) return true;
  return false;
}

std::optional<double> VirtualTime::nextDueIn() const {
  if (m_timers.empty()) return std::nullopt;
  return m_timers.begin()->first.first - m_elapsed;
}

void VirtualTime::advance(double seconds) {
  const double end = m_elapsed + seconds;
  while (!m_timers.empty() && m_timers.begin()->first.first + m_lateness <= end) {
    // Taken out of the map before the work runs, so the work may schedule or cancel timers itself.
    auto node = m_timers.extract(m_timers.begin());
    // With lateness 2, a timer due at 5 runs at 7; the max keeps an overdue one from turning the
    // clock back.
    m_elapsed = std::max(m_elapsed, node.key().first + m_lateness);
    Timer timer = std::move(node.mapped());
    if (timer.period > 0) {
      // Re-arm before running, so the work may cancel its own timer.
      auto work = timer.work;
      m_timers.emplace(Key{m_elapsed + timer.period, m_sequence++}, std::move(timer));
      work();
    } else {
      timer.work();
    }
  }
  m_elapsed = std::max(m_elapsed, end);
}

void VirtualTime::setLocalTime(const LocalTime& local) {
  if (auto instant = instantOf(local)) m_start = *instant - m_elapsed;
}

}  // namespace pimsel::testing
