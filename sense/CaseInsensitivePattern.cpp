/*
 * Compiles an expression with RE2 after rewriting its white space classes, then hands out matches
 * as views. The views point into the text that was searched, so that text must outlive them.
 */
#include "sense/CaseInsensitivePattern.h"

#include <re2/re2.h>

#include <charconv>
#include <string>

namespace pimsel {
namespace {

// RE2's `\s` is ASCII white space only; every `\s` of the expression, within a bracket
// expression or not, is widened to the no-break spaces as well.
std::string withNoBreakSpaces(std::string_view expression) {
  constexpr std::string_view noBreakSpaces = R"(\x{A0}\x{202F})";
  std::string widened;
  widened.reserve(expression.size());
  bool inBrackets = false;
  for (std::size_t i = 0; i < expression.size(); ++i) {
    const char c = expression[i];
    // An escape is consumed as a pair, so `\[` opens no bracket expression and the "s" in `\\s` is
    // not taken for white space.
    if (c == '\\' && i + 1 < expression.size()) {
      const char escaped = expression[++i];
      if (escaped != 's') {
        widened += c;
        widened += escaped;
      } else if (inBrackets) {
        // Already inside brackets, the extra spaces simply join the members; another "[" here
        // would be a literal member.
        widened.append(R"(\s)").append(noBreakSpaces);
      } else {
        // Outside brackets a class of its own is needed: `a\sb` becomes `a[\s\x{A0}\x{202F}]b`.
        widened.append(R"([\s)").append(noBreakSpaces).append("]");
      }
      continue;
    }
    if (c == '[' && !inBrackets) {
      inBrackets = true;
      widened += c;
      // A "]" right after "[" or "[^" is a member, not the end.
      if (i + 1 < expression.size() && expression[i + 1] == '^') widened += expression[++i];
      if (i + 1 < expression.size() && expression[i + 1] == ']') widened += expression[++i];
      continue;
    }
    if (c == ']') inBrackets = false;
    widened += c;
  }
  return widened;
}

}  // namespace

CaseInsensitivePattern::CaseInsensitivePattern(std::string_view expression) {
  RE2::Options options;
  options.set_case_sensitive(false);
  options.set_log_errors(false);
  m_regex = std::make_unique<RE2>(withNoBreakSpaces(expression), options);
}

CaseInsensitivePattern::~CaseInsensitivePattern() = default;

std::optional<std::vector<std::string_view>> CaseInsensitivePattern::firstMatch(
    std::string_view text) const {
  // Must come before the group count, which is -1 for an expression that did not compile.
  if (!m_regex->ok()) return std::nullopt;
  // RE2 leaves the whole match out of its count, hence one more.
  const int groups = m_regex->NumberOfCapturingGroups() + 1;
  std::vector<re2::StringPiece> found(static_cast<std::size_t>(groups));
  if (!m_regex->Match(re2::StringPiece(text.data(), text.size()), 0, text.size(), RE2::UNANCHORED,
                      found.data(), groups)) {
    return std::nullopt;
  }
  std::vector<std::string_view> result;
  result.reserve(found.size());
  for (const re2::StringPiece& group : found) {
    // A group that took no part has a null pointer, unlike one that matched an empty stretch.
    result.emplace_back(group.data() ? std::string_view(group.data(), group.size())
                                     : std::string_view());
  }
  return result;
}

std::optional<int> decimalInt(std::string_view digits) {
  int value = 0;
  const char* end = digits.data() + digits.size();
  const auto [stop, error] = std::from_chars(digits.data(), end, value);
  // The number must use up the whole text: "12a" stops at the "a" and gives nothing, as does a
  // value too large for int.
  if (digits.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

}  // namespace pimsel
