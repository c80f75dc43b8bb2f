#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/IdleMonitor.h"

namespace pimsel {

// Idle time from the X server's screen-saver extension, on a connection of its own that a
// worker thread owns. Every round trip to the server happens there, so a server that hangs
// (stopped, or swamped) never holds up the caller, and one that goes away only drops this
// connection: the worker opens a new one on a later question, no sooner than `retryAfter`
// after the last failed attempt.
class X11IdleMonitor : public IdleMonitor {
 public:
  explicit X11IdleMonitor(std::chrono::milliseconds retryAfter = std::chrono::seconds(10));
  ~X11IdleMonitor() override;
  X11IdleMonitor(const X11IdleMonitor&) = delete;
  X11IdleMonitor& operator=(const X11IdleMonitor&) = delete;

  // Asks the worker for a fresh figure and waits for it a few milliseconds at most; when the
  // server is slower than that, the last figure it gave stands in, and without a figure
  // younger than half a minute the user counts as present (0).
  double userIdleSeconds() override;

  // The server's counter only grows with the clock or falls back to zero, so a figure the
  // server gave plus the time since is an upper bound of the idle time now: while that bound
  // is within `seconds` the answer is no without a question (which wakes two threads). The
  // server is asked only when the bound has passed `seconds`, minutes apart for a user who is
  // at the desk.
  bool idleLongerThan(double seconds) override;

  // Whether the worker holds an open connection right now (for tests).
  bool connected() const;
  // How many questions have gone to the server (for tests).
  std::uint64_t questionsAsked() const;

  struct Worker;

 private:
  std::shared_ptr<Worker> m_worker;
};

}  // namespace pimsel
