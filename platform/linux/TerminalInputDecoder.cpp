#include "platform/linux/TerminalInputDecoder.h"

#include <charconv>
#include <optional>

namespace pimsel {
namespace {

// Reads a decimal number at the start of `text` and drops it and one following separator.
std::optional<int> takeNumber(std::string_view& text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{}) return std::nullopt;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  if (!text.empty() && text.front() == ';') text.remove_prefix(1);
  return value;
}

}  // namespace

TerminalInputDecoder::Events TerminalInputDecoder::consume(std::string_view bytes, int cols,
                                                           int rows) {
  Events events;
  m_pending.append(bytes);
  const std::string_view input = m_pending;
  std::size_t next = 0;
  while (next < input.size()) {
    const char byte = input[next];
    if (byte == '\x03' || byte == 'q') {
      ++events.quits;
      ++next;
      continue;
    }
    if (byte != '\x1b') {
      ++next;
      continue;
    }
    if (next + 1 == input.size()) break;  // the rest of the sequence is still to come
    if (input[next + 1] != '[') {
      ++next;  // not a control sequence: a key pressed with Alt, or Escape itself
      continue;
    }
    // A control sequence: parameter and intermediate bytes, then one final byte.
    std::size_t end = next + 2;
    while (end < input.size() && input[end] >= 0x20 && input[end] < 0x40)
      ++end;
    if (end == input.size()) break;
    if (input[end] >= 0x40 && input[end] <= 0x7E) {
      handleSequence(input.substr(next + 2, end - next - 2), input[end], cols, rows, events);
      next = end + 1;
    } else {
      next = end;  // broken off by a control character: that byte starts afresh
    }
  }
  m_pending.erase(0, next);
  if (m_pending.size() > maxPendingInput) m_pending.clear();
  return events;
}

// Handles `ESC [ < button ; column ; row M` (pressed) or `... m` (released); other control
// sequences are ignored.
void TerminalInputDecoder::handleSequence(std::string_view parameters, char final, int cols,
                                          int rows, Events& events) {
  if ((final != 'M' && final != 'm') || parameters.empty() || parameters.front() != '<') return;
  parameters.remove_prefix(1);
  const auto button = takeNumber(parameters);
  const auto col = takeNumber(parameters);
  const auto row = takeNumber(parameters);
  if (!button || !col || !row || !parameters.empty()) return;
  // Motion and wheel reports are not clicks.
  if ((*button & (32 | 64)) != 0) return;
  if (final == 'M') {
    m_mouseDown = *col >= 1 && *col <= cols && *row >= 1 && *row <= rows;
  } else if (m_mouseDown) {
    m_mouseDown = false;
    ++events.clicks;
  }
}

}  // namespace pimsel
