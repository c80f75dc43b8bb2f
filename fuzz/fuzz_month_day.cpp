// The birthday parser: any text gives a month and day within their ranges, or nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "sense/MonthDayParser.h"
#include "sense/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = pimsel::validUtf8({reinterpret_cast<const char*>(data), size});
  if (const auto date = pimsel::parseMonthDay(text)) {
    FUZZ_CHECK(date->month >= 1 && date->month <= 12);
    FUZZ_CHECK(date->day >= 1 && date->day <= 31);
  }
  return 0;
}
