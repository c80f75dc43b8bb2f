#pragma once

#include <chrono>
#include <optional>

namespace pimsel {

// Another program that let a call run into its timeout is left alone for a while: every call
// made to it on the main thread would hold the picture still for the whole timeout again.
class PeerPause {
 public:
  explicit PeerPause(std::chrono::steady_clock::duration length) : m_length(length) {}

  // Whether the program is being left alone now; a pause that is over is forgotten.
  bool running() {
    if (m_until && std::chrono::steady_clock::now() < *m_until) return true;
    m_until.reset();
    return false;
  }
  // Leaves the program alone from now on, for the pause's length.
  void start() { m_until = std::chrono::steady_clock::now() + m_length; }

 private:
  std::chrono::steady_clock::duration m_length;
  std::optional<std::chrono::steady_clock::time_point> m_until;
};

}  // namespace pimsel
