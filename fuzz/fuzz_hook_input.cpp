// The --hook input: any bytes give a short list of the pet's signals or nothing, and only a
// rate limit leaves the limit-hit note behind.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/HookEvents.h"
#include "app/SharedConstants.h"
#include "fuzz/FuzzCheck.h"
#include "sense/UntrustedJson.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto event = pimsel::parseUntrustedJson({reinterpret_cast<const char*>(data), size});
  if (!event) return 0;
  if (const auto action = pimsel::hookActionFor(*event)) {
    FUZZ_CHECK(!action->signals.empty() && action->signals.size() <= 3);
    for (const std::string& signal : action->signals)
      FUZZ_CHECK(std::find(pimsel::signalNames.begin(), pimsel::signalNames.end(),
                           std::string_view(signal)) != pimsel::signalNames.end());
    const bool limit =
        std::find(action->signals.begin(), action->signals.end(), "limit") != action->signals.end();
    FUZZ_CHECK(action->note == pimsel::HookNote::none || limit);
  }
  return 0;
}
