#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pimsel {

// Turns the bytes a terminal sends into what the pet cares about: a quit key ("q" or Ctrl-C)
// and clicks reported in xterm's SGR mouse mode (`ESC [ < button ; column ; row M`, then `m`
// on release) inside the picture. Everything else is skipped; a sequence split across reads
// is completed by the next one, and one that never completes is dropped past a few bytes.
class TerminalInputDecoder {
 public:
  struct Events {
    int quits = 0;
    int clicks = 0;
  };

  // Input that never completes a sequence is dropped past this length.
  static constexpr std::size_t maxPendingInput = 64;

  // Decodes `bytes`, clicks counting only when pressed and released inside `cols` x `rows`
  // (1-based) text cells.
  Events consume(std::string_view bytes, int cols, int rows);

  std::size_t pending() const { return m_pending.size(); }

 private:
  void handleSequence(std::string_view parameters, char final, int cols, int rows, Events& events);

  std::string m_pending;
  bool m_mouseDown = false;
};

}  // namespace pimsel
