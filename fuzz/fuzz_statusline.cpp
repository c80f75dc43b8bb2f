// The --statusline input and its time parser: any bytes give one printable line and a limits
// file the pet's reader accepts, or no file; a parsed time written back as UTC reads the same.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "app/StatusLine.h"
#include "fuzz/FuzzCheck.h"
#include "sense/LimitsFile.h"
#include "sense/UntrustedJson.h"

namespace {

// The text holds no C0, DEL or C1 control character (C1 as UTF-8: C2 80 to C2 9F).
bool printable(std::string_view text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x20 || byte == 0x7f) return false;
    if (byte == 0xc2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) >= 0x80 &&
        static_cast<unsigned char>(text[at + 1]) <= 0x9f)
      return false;
  }
  return true;
}

// `seconds` as "YYYY-MM-DDTHH:MM:SSZ", for years 0 to 9999 only.
std::string utcText(long long seconds) {
  long long days = seconds / 86400;
  long long rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long dayOfEra = days - era * 146097;
  const long long yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const long long shifted = (5 * dayOfYear + 2) / 153;
  const long long day = dayOfYear - (153 * shifted + 2) / 5 + 1;
  const long long month = shifted < 10 ? shifted + 3 : shifted - 9;
  const long long year = yearOfEra + era * 400 + (month <= 2);
  if (year < 0 || year > 9999) return {};
  char text[32];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ", year, month, day,
                rest / 3600, rest / 60 % 60, rest % 60);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (const auto instant = pimsel::parseIsoInstant(bytes)) {
    const std::string again = utcText(*instant);
    if (!again.empty()) FUZZ_CHECK(pimsel::parseIsoInstant(again) == instant);
  }
  const auto update = pimsel::parseUntrustedJson(bytes);
  if (!update) return 0;
  const pimsel::StatusLineReading reading = pimsel::readStatusLine(*update);
  FUZZ_CHECK(!reading.text.empty());
  FUZZ_CHECK(printable(reading.text));
  if (reading.limits) {
    const auto entries = pimsel::parseLimitsFile(reading.limits->dump());
    FUZZ_CHECK(entries && entries->size() == reading.limits->size());
  }
  return 0;
}
