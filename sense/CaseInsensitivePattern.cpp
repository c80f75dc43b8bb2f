#include "sense/CaseInsensitivePattern.h"

#include <re2/re2.h>

#include <charconv>

namespace pimsel {

CaseInsensitivePattern::CaseInsensitivePattern(std::string_view expression) {
  RE2::Options options;
  options.set_case_sensitive(false);
  options.set_log_errors(false);
  m_regex = std::make_unique<RE2>(re2::StringPiece(expression.data(), expression.size()), options);
}

CaseInsensitivePattern::~CaseInsensitivePattern() = default;

std::optional<std::vector<std::string_view>> CaseInsensitivePattern::firstMatch(
    std::string_view text) const {
  if (!m_regex->ok()) return std::nullopt;
  const int groups = m_regex->NumberOfCapturingGroups() + 1;
  std::vector<re2::StringPiece> found(static_cast<std::size_t>(groups));
  if (!m_regex->Match(re2::StringPiece(text.data(), text.size()), 0, text.size(), RE2::UNANCHORED,
                      found.data(), groups)) {
    return std::nullopt;
  }
  std::vector<std::string_view> result;
  result.reserve(found.size());
  for (const re2::StringPiece& group : found) {
    result.emplace_back(group.data() ? std::string_view(group.data(), group.size())
                                     : std::string_view());
  }
  return result;
}

std::optional<int> decimalInt(std::string_view digits) {
  int value = 0;
  const char* end = digits.data() + digits.size();
  const auto [stop, error] = std::from_chars(digits.data(), end, value);
  if (digits.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

}  // namespace pimsel
