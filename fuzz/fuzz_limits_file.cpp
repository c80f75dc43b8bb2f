// The limits file and the desktop usage history: any bytes give an answer or none, and every
// answer keeps the promises the usage-limit tracking relies on.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "sense/DesktopUsage.h"
#include "sense/LimitsFile.h"
#include "sense/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = pimsel::validUtf8({reinterpret_cast<const char*>(data), size});
  FUZZ_CHECK(pimsel::validUtf8(text) == text);

  if (const auto entries = pimsel::parseLimitsFile(text)) {
    for (const pimsel::LimitEntry& entry : *entries) {
      FUZZ_CHECK(std::isfinite(entry.used));
      FUZZ_CHECK(std::isfinite(entry.resetsAt));
      // Forming the window's name must stay within the range of its integer.
      FUZZ_CHECK(!pimsel::limitWindowIdentifier(entry).empty());
    }
  }
  if (const auto usage = pimsel::latestDesktopUsage(text)) {
    for (const auto& [key, used] : *usage)
      FUZZ_CHECK(!std::isnan(used));
  }
  return 0;
}
