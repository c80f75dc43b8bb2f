#include "platform/linux/X11IdleMonitor.h"

#include <poll.h>
#include <sys/socket.h>
#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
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

xcb_window_t rootOfScreen(xcb_connection_t* connection, int screenNumber) {
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int i = 0; screens.rem > 0; ++i, xcb_screen_next(&screens))
    if (i == screenNumber) return screens.data->root;
  return XCB_WINDOW_NONE;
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
  // Drops a connection the server broke, saying so the first time.
  void dropLost();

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
  xcb_connection_t* connection = nullptr;
  xcb_window_t root = XCB_WINDOW_NONE;
  bool hasExtension = false;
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
  if (!connection && !open()) return std::nullopt;
  if (!hasExtension) return std::nullopt;
  std::optional<double> seconds;
  xcb_generic_error_t* error = nullptr;
  xcb_screensaver_query_info_reply_t* reply = xcb_screensaver_query_info_reply(
      connection, xcb_screensaver_query_info(connection, root), &error);
  if (reply) seconds = static_cast<double>(reply->ms_since_user_input) / 1000.0;
  std::free(reply);
  std::free(error);
  if (xcb_connection_has_error(connection)) {
    dropLost();
    return std::nullopt;
  }
  return seconds;
}

void X11IdleMonitor::Worker::dropLost() {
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

bool X11IdleMonitor::Worker::open() {
  const auto now = SteadyClock::now();
  if (lastAttempt && now - *lastAttempt < retryAfter) return false;
  lastAttempt = now;
  // Connecting to a stopped server blocks until it runs again; only this thread waits. A
  // connection of XCB's own, not Xlib's: Xlib's handlers for a lost server are process-wide,
  // and its extension libraries free their records twice when the server goes away while
  // they set up (the process would abort).
  int screenNumber = 0;
  xcb_connection_t* opened = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(opened)) {
    xcb_disconnect(opened);
    return false;
  }
  {
    const std::lock_guard guard(mutex);
    connection = opened;
    socket = xcb_get_file_descriptor(opened);
    // Quitting may have come while the connection was made, too late to shut it down.
    if (stopping) ::shutdown(socket, SHUT_RDWR);
  }
  root = rootOfScreen(connection, screenNumber);
  const xcb_query_extension_reply_t* extension =
      xcb_get_extension_data(connection, &xcb_screensaver_id);
  hasExtension = extension && extension->present && root != XCB_WINDOW_NONE;
  if (xcb_connection_has_error(connection)) {
    dropLost();
    return false;
  }
  return true;
}

void X11IdleMonitor::Worker::drop() {
  if (!connection) return;
  {
    // Disconnecting sends nothing and cannot block; under the mutex, so that the socket the
    // caller may shut down is still this connection's.
    const std::lock_guard guard(mutex);
    socket = -1;
    xcb_disconnect(connection);
  }
  connection = nullptr;
  hasExtension = false;
}

X11IdleMonitor::X11IdleMonitor(std::chrono::milliseconds retryAfter)
    : m_worker(std::make_shared<Worker>(retryAfter)) {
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
