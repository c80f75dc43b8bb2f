// The birthday search through notes: any text gives a real month and day or none, and a date
// found always sits on a line that mentions a birthday.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "sense/BirthdaySources.h"
#include "sense/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The search only ever sees text that is well-formed UTF-8.
  const std::string text = pimsel::validUtf8({reinterpret_cast<const char*>(data), size});
  const auto date = pimsel::birthdayInNotes(text);
  if (!date) return 0;
  FUZZ_CHECK(date->month >= 1 && date->month <= 12);
  FUZZ_CHECK(date->day >= 1 && date->day <= 31);
  bool mentioned = false;
  std::string_view rest = text;
  while (!rest.empty() && !mentioned) {
    const std::size_t end = rest.find('\n');
    mentioned = pimsel::mentionsBirthday(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
  FUZZ_CHECK(mentioned);
  return 0;
}
