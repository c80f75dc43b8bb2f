#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace pimsel {

// Work that may take long, such as reading files other programs keep, done away from the main
// thread so that the picture never waits for it.
class BackgroundWork {
 public:
  virtual ~BackgroundWork() = default;
  // Runs `work` away from the main thread, one piece after another in the order given, and
  // then `done` on the main thread. `work` must touch nothing the main thread uses; `done`
  // may not run at all when the program ends first.
  virtual void run(std::function<void()> work, std::function<void()> done) = 0;
};

// Computes `work()` in the background and hands the value to `apply` on the main thread.
template <typename T, typename Work, typename Apply>
void runInBackground(BackgroundWork& background, Work work, Apply apply) {
  auto result = std::make_shared<std::optional<T>>();
  background.run([result, work = std::move(work)]() mutable { result->emplace(work()); },
                 [result, apply = std::move(apply)]() mutable { apply(std::move(**result)); });
}

}  // namespace pimsel
