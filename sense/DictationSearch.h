#pragma once

#include <string_view>

#include "platform/Accessibility.h"

namespace pimsel {

// The search does not enter elements this deep (the application is depth 0)...
inline constexpr int dictationSearchMaxDepth = 60;
// ...and enters no more once this many have been counted, so one search over a large
// web-based tree stays bounded.
inline constexpr int dictationSearchMaxCount = 30000;

// How much a lower-cased label looks like the dictation button: 2 for a sure match, 1 for a
// likely one, 0 for none.
int dictationScore(std::string_view lowerLabel);

// The button or check box to press to start dictation in the assistant whose application
// element is `application`; null when there is none. Looks in the focused window first and
// in the whole application only when that found nothing.
AxElement findDictationButton(Accessibility& accessibility, const AxElement& application);

}  // namespace pimsel
