// The terminal's input decoder: any bytes, split at any points, keep what waits for the rest
// of a sequence bounded, and count no more quits and clicks than the bytes could spell; the
// same bytes in one piece or in several give the same events.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "platform/linux/TerminalInputDecoder.h"

using pimsel::TerminalInputDecoder;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte chooses where the rest is split, as reads of a terminal may split it.
  const std::size_t step = 1 + data[0] % 16;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  TerminalInputDecoder whole;
  const TerminalInputDecoder::Events once = whole.consume(bytes, 34, 12);
  FUZZ_CHECK(whole.pending() <= TerminalInputDecoder::maxPendingInput);
  FUZZ_CHECK(once.quits >= 0 && once.clicks >= 0);
  // A click takes a press and a release of at least seven bytes each.
  FUZZ_CHECK(static_cast<std::size_t>(once.quits) + 14 * static_cast<std::size_t>(once.clicks) <=
             bytes.size());

  TerminalInputDecoder pieces;
  int quits = 0;
  int clicks = 0;
  for (std::size_t at = 0; at < bytes.size(); at += step) {
    const auto events = pieces.consume(bytes.substr(at, step), 34, 12);
    quits += events.quits;
    clicks += events.clicks;
    FUZZ_CHECK(pieces.pending() <= TerminalInputDecoder::maxPendingInput);
  }
  // Dropping an overlong unfinished sequence may differ with the split; short input may not.
  if (bytes.size() <= TerminalInputDecoder::maxPendingInput) {
    FUZZ_CHECK(quits == once.quits);
    FUZZ_CHECK(clicks == once.clicks);
  }
  return 0;
}
