/*
 * Carries a signal from its handler to the main loop through a pipe: the handler writes a byte,
 * and a GLib watch on the other end reads it and calls the quit function. The handler takes no
 * user data, so the pipe is file-wide state.
 */
#include "platform/linux/QuitSignals.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <utility>

namespace pimsel {
namespace {

constexpr std::array<int, 4> quitSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

int s_pipe[2] = {-1, -1};
std::array<struct sigaction, quitSignals.size()> s_previous{};

// Only async-signal-safe calls here: one byte into the pipe, errno left as it was.
void onSignal(int number) {
  const int saved = errno;
  const char byte = static_cast<char>(number);
  [[maybe_unused]] const ssize_t written = ::write(s_pipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

QuitSignals::QuitSignals(std::function<void()> quit) : m_quit(std::move(quit)) {
  // Non-blocking at both ends: the handler can't hang on a full pipe, and the draining loop below
  // ends once the pipe is empty.
  if (::pipe2(s_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  m_watch = g_unix_fd_add(
      s_pipe[0], G_IO_IN,
      [](int fd, GIOCondition, gpointer self) -> gboolean {
        char bytes[64];
        while (::read(fd, bytes, sizeof bytes) > 0) {
        }
        static_cast<QuitSignals*>(self)->m_quit();
        return G_SOURCE_CONTINUE;
      },
      this);
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < quitSignals.size(); ++i)
    sigaction(quitSignals[i], &action, &s_previous[i]);
}

QuitSignals::~QuitSignals() {
  if (s_pipe[0] < 0) return;
  // Handlers go first, so none can write to a closed descriptor.
  for (std::size_t i = 0; i < quitSignals.size(); ++i)
    sigaction(quitSignals[i], &s_previous[i], nullptr);
  if (m_watch) g_source_remove(m_watch);
  ::close(s_pipe[0]);
  ::close(s_pipe[1]);
  s_pipe[0] = s_pipe[1] = -1;
}

}  // namespace pimsel
