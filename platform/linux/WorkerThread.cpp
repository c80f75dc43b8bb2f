#include "platform/linux/WorkerThread.h"

#include <glib-unix.h>
#include <glib.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace pimsel {
namespace {

// Quitting waits this long for a piece of work in progress before leaving the thread to end
// with the process.
constexpr auto stopWait = std::chrono::milliseconds(500);

struct Job {
  std::function<void()> work;
  std::function<void()> done;
};

}  // namespace

struct WorkerThread::Shared {
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable stopped;
  std::deque<Job> waiting;
  std::vector<std::function<void()>> finished;  // completions for the main thread
  bool stopping = false;
  bool ended = false;
  int signal = -1;  // an eventfd that tells the main context that completions wait

  void loop() {
    std::unique_lock lock(mutex);
    for (;;) {
      wake.wait(lock, [this] { return stopping || !waiting.empty(); });
      if (stopping) break;
      Job job = std::move(waiting.front());
      waiting.pop_front();
      lock.unlock();
      job.work();
      job.work = nullptr;  // what the work captured is let go here, not on the main thread
      lock.lock();
      if (stopping) break;
      finished.push_back(std::move(job.done));
      const std::uint64_t one = 1;
      [[maybe_unused]] const ssize_t written = ::write(signal, &one, sizeof one);
    }
    ended = true;
    stopped.notify_all();
  }
};

WorkerThread::WorkerThread() : m_shared(std::make_shared<Shared>()) {
  m_shared->signal = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  m_source = g_unix_fd_add(
      m_shared->signal, G_IO_IN,
      [](int fd, GIOCondition, gpointer data) -> gboolean {
        auto* shared = static_cast<Shared*>(data);
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t got = ::read(fd, &count, sizeof count);
        std::vector<std::function<void()>> ready;
        {
          const std::lock_guard lock(shared->mutex);
          ready.swap(shared->finished);
        }
        for (auto& done : ready)
          if (done) done();
        return G_SOURCE_CONTINUE;
      },
      m_shared.get());
  std::thread([shared = m_shared] { shared->loop(); }).detach();
}

WorkerThread::~WorkerThread() {
  g_source_remove(m_source);
  std::unique_lock lock(m_shared->mutex);
  m_shared->stopping = true;
  m_shared->waiting.clear();
  m_shared->finished.clear();
  m_shared->wake.notify_all();
  // Work in progress (a bounded file search) normally ends well within the wait; if not, the
  // thread keeps only the shared state alive and ends with the process.
  m_shared->stopped.wait_for(lock, stopWait, [this] { return m_shared->ended; });
  if (m_shared->ended) ::close(m_shared->signal);
}

void WorkerThread::run(std::function<void()> work, std::function<void()> done) {
  const std::lock_guard lock(m_shared->mutex);
  m_shared->waiting.push_back(Job{std::move(work), std::move(done)});
  m_shared->wake.notify_all();
}

}  // namespace pimsel
