#include "sense/LimitsFile.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>

namespace pimsel {
namespace {

using Json = nlohmann::json;

// 2^63: the first double beyond a signed 64-bit integer; -2^63 itself still fits.
constexpr double int64End = 9223372036854775808.0;

bool namesAWindow(double resetsAt) {
  return std::isfinite(resetsAt) && resetsAt >= -int64End && resetsAt < int64End;
}

// Reads the file as it streams past instead of building a document, so a large file costs
// one quick pass. Only two levels of objects and numbers fit the shape: anything else stops
// the reading at once, which also keeps deep nesting from costing anything.
class LimitsFileReader : public nlohmann::json_sax<Json> {
 public:
  struct Fields {
    std::optional<double> used;
    std::optional<double> resetsAt;
  };

  const std::map<std::string, Fields>& limits() const { return m_limits; }

  bool null() override { return false; }
  bool boolean(bool) override { return false; }
  bool number_integer(number_integer_t value) override {
    return number(static_cast<double>(value));
  }
  bool number_unsigned(number_unsigned_t value) override {
    return number(static_cast<double>(value));
  }
  bool number_float(number_float_t value, const string_t&) override { return number(value); }
  bool string(string_t&) override { return false; }
  bool binary(binary_t&) override { return false; }
  bool start_array(std::size_t) override { return false; }
  bool end_array() override { return false; }
  bool parse_error(std::size_t, const std::string&, const Json::exception&) override {
    return false;
  }

  bool start_object(std::size_t) override {
    if (m_depth == 1) m_current = Fields{};
    return ++m_depth <= 2;
  }
  bool key(string_t& name) override {
    (m_depth == 1 ? m_limitKey : m_field) = name;
    return true;
  }
  bool end_object() override {
    // A key given twice counts with its last value, as in a parsed document.
    if (m_depth == 2) m_limits[m_limitKey] = m_current;
    --m_depth;
    return true;
  }

 private:
  bool number(double value) {
    if (m_depth != 2) return false;  // a number where an object belongs
    if (m_field == "used") m_current.used = value;
    if (m_field == "resets_at") m_current.resetsAt = value;
    return true;
  }

  int m_depth = 0;  // objects open
  std::string m_limitKey;
  std::string m_field;
  Fields m_current;
  std::map<std::string, Fields> m_limits;
};

}  // namespace

std::optional<std::vector<LimitEntry>> parseLimitsFile(std::string_view text) {
  LimitsFileReader reader;
  if (!Json::sax_parse(text.begin(), text.end(), &reader, Json::input_format_t::json,
                       /*strict=*/true, /*ignore_comments=*/false)) {
    return std::nullopt;
  }
  std::vector<LimitEntry> entries;
  for (const auto& [key, fields] : reader.limits()) {
    if (!fields.used || !fields.resetsAt) continue;
    if (!std::isfinite(*fields.used) || !namesAWindow(*fields.resetsAt)) continue;
    entries.push_back(LimitEntry{key, *fields.used, *fields.resetsAt});
  }
  return entries;
}

std::string limitWindowIdentifier(const LimitEntry& entry) {
  return entry.key + "@" + std::to_string(static_cast<std::int64_t>(entry.resetsAt));
}

}  // namespace pimsel
