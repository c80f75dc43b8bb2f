#pragma once

#include <algorithm>
#include <string_view>

namespace pimsel {

// Whether `text` contains `lowerWord` (given in lower case), ignoring the capitals of `text`;
// only ASCII letters are folded, as the words compared are English or identifiers.
inline bool containsIgnoringCase(std::string_view text, std::string_view lowerWord) {
  const auto lowered = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  return std::search(text.begin(), text.end(), lowerWord.begin(), lowerWord.end(),
                     [&](char a, char b) { return lowered(a) == b; }) != text.end();
}

}  // namespace pimsel
