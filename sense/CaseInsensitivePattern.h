#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace re2 {
class RE2;
}

namespace pimsel {

// A regular expression that ignores case, run in time linear in the text whatever the text
// holds. A pattern that fails to compile simply never matches. The texts are people's, so
// `\s` also matches the no-break spaces U+00A0 and U+202F (current time formatting puts
// the latter before AM and PM).
class CaseInsensitivePattern {
 public:
  explicit CaseInsensitivePattern(std::string_view expression);
  CaseInsensitivePattern(const CaseInsensitivePattern&) = delete;
  CaseInsensitivePattern& operator=(const CaseInsensitivePattern&) = delete;
  ~CaseInsensitivePattern();

  // The groups of the first match in `text`, group 0 being the whole match; a group that
  // took no part in the match is empty. None when nothing matches.
  std::optional<std::vector<std::string_view>> firstMatch(std::string_view text) const;

 private:
  std::unique_ptr<re2::RE2> m_regex;
};

// The number written in the ASCII digits `digits`, if it fits an int.
std::optional<int> decimalInt(std::string_view digits);

}  // namespace pimsel
