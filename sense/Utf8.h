#pragma once

#include <string>
#include <string_view>

namespace pimsel {

// The bytes as UTF-8 text: every ill-formed sequence becomes U+FFFD, one replacement per
// maximal ill-formed part (the Unicode recommendation), so text from any file can be searched
// and parsed and one bad byte never hides the rest.
std::string validUtf8(std::string_view bytes);

// Whether the bytes are UTF-8 text as they stand, without a single ill-formed sequence.
bool isWellFormedUtf8(std::string_view bytes);

}  // namespace pimsel
