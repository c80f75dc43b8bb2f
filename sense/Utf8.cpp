#include "sense/Utf8.h"

namespace pimsel {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

bool isContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// The length of the well-formed sequence at the start of `bytes`, or the length of its
// maximal ill-formed prefix as a negative number.
int sequenceAt(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) return 1;
  int length = 0;
  // The allowed range of the second byte excludes overlong forms, surrogates and values
  // beyond U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return -1;
  }
  for (int i = 1; i < length; ++i) {
    if (static_cast<std::size_t>(i) >= bytes.size()) return -i;
    const auto byte = static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
    const bool fits = i == 1 ? byte >= low && byte <= high : isContinuation(byte);
    if (!fits) return -i;
  }
  return length;
}

}  // namespace

std::string validUtf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  std::size_t runStart = 0;  // the well-formed bytes since the last replacement
  std::size_t position = 0;
  while (position < bytes.size()) {
    const int length = sequenceAt(bytes.substr(position));
    if (length > 0) {
      position += static_cast<std::size_t>(length);
      continue;
    }
    text.append(bytes.substr(runStart, position - runStart));
    text += replacement;
    position += static_cast<std::size_t>(-length);
    runStart = position;
  }
  text.append(bytes.substr(runStart));
  return text;
}

bool isWellFormedUtf8(std::string_view bytes) {
  std::size_t position = 0;
  while (position < bytes.size()) {
    const int length = sequenceAt(bytes.substr(position));
    if (length < 0) return false;
    position += static_cast<std::size_t>(length);
  }
  return true;
}

}  // namespace pimsel
