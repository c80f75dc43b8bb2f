#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/Accessibility.h"

namespace pimsel {

// The label of an element: the non-empty texts of "AXDescription", "AXTitle" and "AXHelp", in
// that order, joined with " | "; empty when it has none.
std::string axLabel(Accessibility& accessibility, const AxElement& element);

// Characters are counted as UTF-8 code points, so a cut never splits one.
std::size_t characterCount(std::string_view text);
std::string firstCharacters(std::string_view text, std::size_t count);

// Lower-cases the ASCII letters, which is all the label rules look for.
std::string lowerCased(std::string_view text);

}  // namespace pimsel
