#pragma once

#include <deque>
#include <functional>
#include <utility>

#include "platform/BackgroundWork.h"

namespace pimsel::testing {

// Background work on the test's own thread. By default each piece and its completion run at
// once, inside `run`, so the state owner behaves as if the work were synchronous. With
// `deferred` set, pieces wait until `finishAll` runs them, so a test can look at the pet while
// the work is out.
class FakeBackgroundWork : public BackgroundWork {
 public:
  void run(std::function<void()> work, std::function<void()> done) override {
    ++started;
    if (!deferred) {
      work();
      done();
      return;
    }
    m_waiting.emplace_back(std::move(work), std::move(done));
  }

  std::size_t waiting() const { return m_waiting.size(); }

  void finishAll() {
    while (!m_waiting.empty()) {
      auto [work, done] = std::move(m_waiting.front());
      m_waiting.pop_front();
      work();
      done();
    }
  }

  bool deferred = false;
  int started = 0;

 private:
  std::deque<std::pair<std::function<void()>, std::function<void()>>> m_waiting;
};

}  // namespace pimsel::testing
