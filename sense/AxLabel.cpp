/*
 * Turns accessibility texts into labels and measures or cuts them by code point, telling
 * characters apart by their first UTF-8 byte.
 */
#include "sense/AxLabel.h"

namespace pimsel {
namespace {

bool startsCharacter(char byte) {
  // Continuation bytes look like 10xxxxxx: of the two bytes of "é", C3 counts and A9 does not.
  return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
}

}  // namespace

std::string axLabel(Accessibility& accessibility, const AxElement& element) {
  std::string label;
  for (std::string_view name : {"AXDescription", "AXTitle", "AXHelp"}) {
    const std::string text = axText(accessibility.axAttribute(element, name));
    if (text.empty()) continue;
    if (!label.empty()) label += " | ";
    label += text;
  }
  return label;
}

std::size_t characterCount(std::string_view text) {
  std::size_t count = 0;
  for (char byte : text)
    count += startsCharacter(byte) ? 1 : 0;
  return count;
}

std::string firstCharacters(std::string_view text, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The cut falls before the first character beyond `count`: two characters of "aéb" end at byte
    // 3.
    if (startsCharacter(text[i]) && seen++ == count) return std::string(text.substr(0, i));
  }
  return std::string(text);
}

std::string lowerCased(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace pimsel
