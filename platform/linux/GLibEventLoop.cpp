#include "platform/linux/GLibEventLoop.h"

#include <glib.h>

#include <cmath>

namespace pimsel {

struct GLibEventLoop::Pending {
  GLibEventLoop* loop;
  TimerId id;
  bool repeating;
  std::function<void()> work;
};

GLibEventLoop::~GLibEventLoop() {
  for (const auto& [id, source] : m_sources)
    g_source_remove(source);
}

TimerId GLibEventLoop::runAfter(double seconds, std::function<void()> work) {
  return add(seconds, false, std::move(work));
}

TimerId GLibEventLoop::runEvery(double seconds, std::function<void()> work) {
  return add(seconds, true, std::move(work));
}

TimerId GLibEventLoop::add(double seconds, bool repeating, std::function<void()> work) {
  const TimerId id = m_nextId++;
  const double milliseconds = std::isfinite(seconds) ? std::max(seconds, 0.0) * 1000.0 : 0.0;
  const auto interval = static_cast<guint>(std::min(std::lround(milliseconds), long(G_MAXUINT)));
  auto* pending = new Pending{this, id, repeating, std::move(work)};
  const guint source =
      g_timeout_add_full(G_PRIORITY_DEFAULT, interval, &GLibEventLoop::fire, pending,
                         [](gpointer data) { delete static_cast<Pending*>(data); });
  m_sources.emplace(id, source);
  return id;
}

int GLibEventLoop::fire(void* data) {
  auto* pending = static_cast<Pending*>(data);
  if (!pending->repeating) {
    // Forget the id first: the work may schedule or cancel timers, including this one.
    pending->loop->m_sources.erase(pending->id);
    pending->work();
    return G_SOURCE_REMOVE;
  }
  // Copy, so cancelling this very timer from inside its own work is safe.
  auto work = pending->work;
  work();
  return G_SOURCE_CONTINUE;
}

void GLibEventLoop::cancel(TimerId id) {
  auto it = m_sources.find(id);
  if (it == m_sources.end()) return;
  const guint source = it->second;
  m_sources.erase(it);
  g_source_remove(source);
}

}  // namespace pimsel
