#include "platform/linux/X11IdleMonitor.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <poll.h>
#include <sys/socket.h>

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace pimsel {
namespace {

using SteadyClock = std::chrono::steady_clock;

// A healthy local server answers within a fraction of a millisecond; the caller waits no
// longer than this for it.
constexpr auto answerWait = std::chrono::milliseconds(5);
// A figure this old says nothing about the user any more.
constexpr auto figureLifetime = std::chrono::seconds(30);
// How long quitting waits for the worker before leaving it to the end of the process.
constexpr auto stopWait = std::chrono::milliseconds(200);

// Xlib's error handlers are process-wide and by default end the process. The idle
// connection's errors are this file's business; every other connection's go to whatever
// handler was there before.
std::mutex s_displaysMutex;
std::set<Display*> s_idleDisplays;
XIOErrorHandler s_previousIOHandler = nullptr;
XErrorHandler s_previousErrorHandler = nullptr;

bool isIdleDisplay(Display* display) {
  const std::lock_guard lock(s_displaysMutex);
  return s_idleDisplays.contains(display);
}

int onIOError(Display* display) {
  // Returning lets Xlib go on to the display's exit handler, which marks the loss.
  if (isIdleDisplay(display)) return 0;
  return s_previousIOHandler(display);
}

int onProtocolError(Display* display, XErrorEvent* event) {
  if (isIdleDisplay(display)) return 0;
  return s_previousErrorHandler(display, event);
}

void installErrorHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Xlib answers a null handler with its default; asking again yields that default, so
    // other connections keep exactly the behaviour they had.
    s_previousIOHandler = XSetIOErrorHandler(onIOError);
    if (!s_previousIOHandler) {
      XSetIOErrorHandler(nullptr);
      s_previousIOHandler = XSetIOErrorHandler(onIOError);
    }
    s_previousErrorHandler = XSetErrorHandler(onProtocolError);
    if (!s_previousErrorHandler) {
      XSetErrorHandler(nullptr);
      s_previousErrorHandler = XSetErrorHandler(onProtocolError);
    }
  });
}

// Whether `socket` has something to read, or has been closed by the other end; never waits.
bool socketReadable(int socket) {
  if (socket < 0) return false;
  pollfd entry{.fd = socket, .events = POLLIN, .revents = 0};
  return ::poll(&entry, 1, 0) != 0;
}

}  // namespace

// The state shared by the caller and the worker thread. Only the worker touches Xlib; the
// caller may shut the socket down (under the mutex, so the descriptor is still the
// connection's) to free a worker stuck on a server that will never answer.
struct X11IdleMonitor::Worker {
  explicit Worker(std::chrono::milliseconds retry) : retryAfter(retry) {}

  void run();
  std::optional<double> query();
  bool open();
  void drop();
  static void onConnectionBroken(Display*, void* self);

  const std::chrono::milliseconds retryAfter;
  std::mutex mutex;
  std::condition_variable wake;      // the worker waits here for questions
  std::condition_variable answered;  // callers wait here for answers
  std::uint64_t asked = 0;
  std::uint64_t answeredUpTo = 0;
  std::optional<double> idleSeconds;
  SteadyClock::time_point answeredAt;
  // When the question behind `idleSeconds` left, at or before the moment the server measured.
  SteadyClock::time_point questionLeftAt;
  std::uint64_t questionsAsked = 0;
  int socket = -1;
  bool stopping = false;
  bool finished = false;

  // The worker's own, touched by nobody else.
  Display* display = nullptr;
  bool hasExtension = false;
  bool broken = false;
  bool reportedLoss = false;
  std::optional<SteadyClock::time_point> lastAttempt;
};

void X11IdleMonitor::Worker::run() {
  std::unique_lock lock(mutex);
  while (!stopping) {
    wake.wait(lock, [this] { return stopping || asked != answeredUpTo; });
    if (stopping) break;
    const std::uint64_t question = asked;
    ++questionsAsked;
    const auto leftAt = SteadyClock::now();
    lock.unlock();
    const std::optional<double> idle = query();
    lock.lock();
    idleSeconds = idle;
    answeredAt = SteadyClock::now();
    questionLeftAt = leftAt;
    answeredUpTo = question;
    answered.notify_all();
  }
  lock.unlock();
  drop();
  lock.lock();
  finished = true;
  answered.notify_all();
}

std::optional<double> X11IdleMonitor::Worker::query() {
  if (!display && !open()) return std::nullopt;
  if (!hasExtension) return std::nullopt;
  XScreenSaverInfo* info = XScreenSaverAllocInfo();
  if (!info) return std::nullopt;
  std::optional<double> seconds;
  if (XScreenSaverQueryInfo(display, DefaultRootWindow(display), info) && !broken)
    seconds = static_cast<double>(info->idle) / 1000.0;
  XFree(info);
  if (broken) {
    bool quitting = false;
    {
      const std::lock_guard guard(mutex);
      quitting = stopping;
    }
    if (!reportedLoss && !quitting) {
      std::fputs("pimsel: lost the X server's idle counter; asking again now and then\n", stderr);
      reportedLoss = true;
    }
    drop();
  }
  return seconds;
}

bool X11IdleMonitor::Worker::open() {
  const auto now = SteadyClock::now();
  if (lastAttempt && now - *lastAttempt < retryAfter) return false;
  lastAttempt = now;
  // Connecting to a stopped server blocks until it runs again; only this thread waits.
  Display* opened = XOpenDisplay(nullptr);
  if (!opened) return false;
  {
    const std::lock_guard displays(s_displaysMutex);
    s_idleDisplays.insert(opened);
  }
  XSetIOErrorExitHandler(opened, onConnectionBroken, this);
  broken = false;
  {
    const std::lock_guard guard(mutex);
    display = opened;
    socket = ConnectionNumber(opened);
    // Quitting may have come while the connection was made, too late to shut it down.
    if (stopping) ::shutdown(socket, SHUT_RDWR);
  }
  int eventBase = 0, errorBase = 0;
  hasExtension = XScreenSaverQueryExtension(display, &eventBase, &errorBase) && !broken;
  if (broken) {
    drop();
    return false;
  }
  return true;
}

void X11IdleMonitor::Worker::drop() {
  if (!display) return;
  {
    // After a loss, or with the socket shut down, closing sends nothing and cannot block.
    const std::lock_guard guard(mutex);
    socket = -1;
    XCloseDisplay(display);
  }
  {
    const std::lock_guard displays(s_displaysMutex);
    s_idleDisplays.erase(display);
  }
  display = nullptr;
  hasExtension = false;
}

// Xlib calls this after a fatal error on the connection; returning (instead of ending the
// process, the default) leaves a connection on which every call fails at once.
void X11IdleMonitor::Worker::onConnectionBroken(Display*, void* self) {
  static_cast<Worker*>(self)->broken = true;
}

X11IdleMonitor::X11IdleMonitor(std::chrono::milliseconds retryAfter)
    : m_worker(std::make_shared<Worker>(retryAfter)) {
  installErrorHandlers();
  std::thread([worker = m_worker] { worker->run(); }).detach();
}

X11IdleMonitor::~X11IdleMonitor() {
  std::unique_lock lock(m_worker->mutex);
  m_worker->stopping = true;
  // A worker waiting on a hung server is freed by the shutdown: its call fails at once.
  if (m_worker->socket >= 0) ::shutdown(m_worker->socket, SHUT_RDWR);
  m_worker->wake.notify_all();
  // One still connecting to a stopped server stays behind, holding only its shared state,
  // and ends with the process.
  m_worker->answered.wait_for(lock, stopWait, [this] { return m_worker->finished; });
}

double X11IdleMonitor::userIdleSeconds() {
  std::unique_lock lock(m_worker->mutex);
  const std::uint64_t question = ++m_worker->asked;
  m_worker->wake.notify_all();
  m_worker->answered.wait_for(lock, answerWait, [&] { return m_worker->answeredUpTo >= question; });
  // Without a display or the extension the user counts as present, so the pet stays awake.
  if (!m_worker->idleSeconds || SteadyClock::now() - m_worker->answeredAt > figureLifetime)
    return 0;
  return *m_worker->idleSeconds;
}

bool X11IdleMonitor::idleLongerThan(double seconds) {
  {
    const std::lock_guard lock(m_worker->mutex);
    // Only a figure the server gave bounds the counter; "unknown" bounds nothing. The server
    // sends nothing unasked on this connection, so a readable socket means it has gone (or
    // said something): then the worker asks, and finds out.
    if (m_worker->idleSeconds && !socketReadable(m_worker->socket)) {
      const std::chrono::duration<double> since = SteadyClock::now() - m_worker->questionLeftAt;
      if (*m_worker->idleSeconds + since.count() <= seconds) return false;
    }
  }
  return userIdleSeconds() > seconds;
}

std::uint64_t X11IdleMonitor::questionsAsked() const {
  const std::lock_guard lock(m_worker->mutex);
  return m_worker->questionsAsked;
}

bool X11IdleMonitor::connected() const {
  const std::lock_guard lock(m_worker->mutex);
  return m_worker->socket >= 0;
}

}  // namespace pimsel
