#pragma once

#include <functional>
#include <memory>

#include "platform/BackgroundWork.h"

namespace pimsel {

// One thread that runs background work in order and hands each piece's completion to GLib's
// default main context, where everything else of the pet runs.
class WorkerThread : public BackgroundWork {
 public:
  WorkerThread();
  ~WorkerThread() override;
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  void run(std::function<void()> work, std::function<void()> done) override;

  struct Shared;

 private:
  std::shared_ptr<Shared> m_shared;
  unsigned m_source = 0;  // the GLib source that runs completions
};

}  // namespace pimsel
