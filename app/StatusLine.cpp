#include "app/StatusLine.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace pimsel {
namespace {

// Exactly `count` digits at `at`, as a number.
std::optional<int> digitsAt(std::string_view text, std::size_t at, std::size_t count) {
  if (at + count > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar.
long long daysFromCivil(long long year, int month, int day) {
  year -= month <= 2;
  const long long era = (year >= 0 ? year : year - 399) / 400;
  const long long yearOfEra = year - era * 400;
  const long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

int daysInMonth(int year, int month) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

// The moment a window resets, from a number of seconds or a text.
std::optional<long long> resetMoment(const nlohmann::json& value) {
  if (value.is_number()) {
    const double seconds = value.get<double>();
    // Beyond this no calendar the pet shows has a use for the time.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e15) return std::nullopt;
    return static_cast<long long>(seconds);
  }
  if (!value.is_string()) return std::nullopt;
  const std::string& text = value.get_ref<const std::string&>();
  long long seconds = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, seconds);
  if (error == std::errc() && stop == end && !text.empty()) return seconds;
  return parseIsoInstant(text);
}

std::string windowLabel(const std::string& key) {
  if (key == "five_hour") return "5h";
  if (key == "seven_day") return "7d";
  std::string label;
  for (const char c : key)
    label += c == '_' ? ' ' : c;
  return label;
}

// The text without control characters, which the tool would pass on to the terminal: C0, DEL
// and C1 (U+0080 to U+009F, which some terminals obey as escape sequences too).
std::string printable(std::string_view text) {
  std::string result;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x20 || byte == 0x7f) continue;
    if (byte == 0xc2 && at + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[at + 1]);
      if (next >= 0x80 && next <= 0x9f) {
        ++at;
        continue;
      }
    }
    result += text[at];
  }
  return result;
}

// A used share as the status line shows it: within 0 to 100, at most one decimal, and cut
// rather than rounded, so that 99.96 % never reads as a limit already reached.
std::string shareText(double share) {
  // Below a tenth nothing is left after the cut; this also keeps the digits few.
  if (!(share >= 0.1)) return "0%";
  const double shown = std::min(share, 100.0);
  char digits[64];
  // The shortest decimal that reads back as the number: the digits the tool sent.
  const auto [end, error] =
      std::to_chars(digits, digits + sizeof digits, shown, std::chars_format::fixed);
  std::string text(digits, error == std::errc() ? end : digits);
  if (const std::size_t point = text.find('.'); point != std::string::npos) {
    text.resize(std::min(text.size(), point + 2));
    if (text.back() == '0') text.resize(point);
  }
  return text + "%";
}

std::string modelName(const nlohmann::json& update) {
  const auto model = update.find("model");
  if (model == update.end() || !model->is_object()) return {};
  const auto name = model->find("display_name");
  if (name == model->end() || !name->is_string()) return {};
  return printable(name->get_ref<const std::string&>());
}

}  // namespace

std::optional<long long> parseIsoInstant(std::string_view text) {
  // YYYY-MM-DDTHH:MM[:SS[.fraction]][Z|±HH[:]MM]
  const auto year = digitsAt(text, 0, 4);
  const auto month = digitsAt(text, 5, 2);
  const auto day = digitsAt(text, 8, 2);
  const auto hour = digitsAt(text, 11, 2);
  const auto minute = digitsAt(text, 14, 2);
  if (!year || !month || !day || !hour || !minute || text[4] != '-' || text[7] != '-' ||
      (text[10] != 'T' && text[10] != 't' && text[10] != ' ') || text[13] != ':')
    return std::nullopt;
  if (*month < 1 || *month > 12 || *day < 1 || *day > daysInMonth(*year, *month) || *hour > 23 ||
      *minute > 59)
    return std::nullopt;
  std::size_t at = 16;
  int second = 0;
  if (at < text.size() && text[at] == ':') {
    const auto parsed = digitsAt(text, at + 1, 2);
    if (!parsed || *parsed > 60) return std::nullopt;
    second = *parsed;
    at += 3;
    if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
      ++at;
      const std::size_t digits = at;
      while (at < text.size() && text[at] >= '0' && text[at] <= '9')
        ++at;
      if (at == digits) return std::nullopt;
    }
  }
  long long offset = 0;
  if (at < text.size()) {
    const char sign = text[at];
    if ((sign == 'Z' || sign == 'z') && at + 1 == text.size()) {
      at = text.size();
    } else if (sign == '+' || sign == '-') {
      const auto offsetHours = digitsAt(text, at + 1, 2);
      const std::size_t minutesAt = at + 3 < text.size() && text[at + 3] == ':' ? at + 4 : at + 3;
      const auto offsetMinutes = digitsAt(text, minutesAt, 2);
      if (!offsetHours || !offsetMinutes || minutesAt + 2 != text.size() || *offsetHours > 23 ||
          *offsetMinutes > 59)
        return std::nullopt;
      offset = (*offsetHours * 60LL + *offsetMinutes) * 60 * (sign == '-' ? -1 : 1);
      at = text.size();
    }
  }
  if (at != text.size()) return std::nullopt;
  return daysFromCivil(*year, *month, *day) * 86400 + *hour * 3600LL + *minute * 60LL + second -
         offset;
}

StatusLineReading readStatusLine(const nlohmann::json& update) {
  StatusLineReading reading;
  std::string text = update.is_object() ? modelName(update) : std::string();
  const auto limits = update.is_object() ? update.find("rate_limits") : update.end();
  if (limits != update.end() && limits->is_object()) {
    nlohmann::json file = nlohmann::json::object();
    for (const auto& [key, window] : limits->items()) {
      if (!window.is_object()) continue;
      const auto used = window.find("used_percentage");
      const auto resets = window.find("resets_at");
      if (used == window.end() || !used->is_number() || resets == window.end()) continue;
      const double share = used->get<double>();
      const std::optional<long long> moment = resetMoment(*resets);
      if (!std::isfinite(share) || !moment) continue;
      file[key] = {{"used", share}, {"resets_at", *moment}};
      if (!text.empty()) text += " · ";
      text += printable(windowLabel(key)) + " " + shareText(share);
    }
    if (!file.empty()) reading.limits = std::move(file);
  }
  reading.text = text.empty() ? "pimsel" : text;
  return reading;
}

}  // namespace pimsel
