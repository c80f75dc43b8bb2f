#pragma once

#include <functional>

namespace pimsel {

// Turns the signals that ask a program to end (SIGINT, SIGTERM, SIGHUP when the terminal
// goes, SIGQUIT) into one call on GLib's default main context, so the program ends through
// its normal path and puts the terminal back. A self-pipe carries them: GLib's own signal
// source does not take SIGQUIT. The previous dispositions come back with the destructor.
// Only one may live at a time.
class QuitSignals {
 public:
  explicit QuitSignals(std::function<void()> quit);
  ~QuitSignals();
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

 private:
  std::function<void()> m_quit;
  unsigned m_watch = 0;
};

}  // namespace pimsel
