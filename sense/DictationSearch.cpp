#include "sense/DictationSearch.h"

#include <string>

#include "sense/AxLabel.h"

namespace pimsel {
namespace {

// Labels this long belong to messages and menus, never to the microphone button.
constexpr std::size_t longestButtonLabel = 30;

// Shared by both passes of one search, so together they count towards one limit.
struct SearchState {
  AxElement best;
  int bestScore = 0;
  int count = 0;
};

bool isPressable(const std::string& role) {
  return role == "AXButton" || role == "AXCheckBox";
}

// Depth first in document order: among equal scores the first met wins.
void walk(Accessibility& accessibility, const AxElement& element, int depth, SearchState& state) {
  ++state.count;
  if (depth >= dictationSearchMaxDepth || state.count >= dictationSearchMaxCount) return;
  // The first sure match ends the search.
  if (state.bestScore == 2) return;
  if (isPressable(axText(accessibility.axAttribute(element, "AXRole")))) {
    const int score = dictationScore(lowerCased(axLabel(accessibility, element)));
    if ((!state.best && score > 0) || score > state.bestScore) {
      state.best = element;
      state.bestScore = score;
    }
  }
  for (const AxElement& child : axElements(accessibility.axAttribute(element, "AXChildren"))) {
    if (child) walk(accessibility, child, depth + 1, state);
  }
}

}  // namespace

int dictationScore(std::string_view lowerLabel) {
  if (characterCount(lowerLabel) > longestButtonLabel) return 0;
  if (lowerLabel.starts_with("show message actions")) return 0;
  const auto contains = [lowerLabel](std::string_view word) {
    return lowerLabel.find(word) != std::string_view::npos;
  };
  if (contains("dictat") || contains("record")) return 2;
  if (contains("microphone") || contains("voice input")) return 1;
  return 0;
}

AxElement findDictationButton(Accessibility& accessibility, const AxElement& application) {
  SearchState state;
  if (AxElement window = axElement(accessibility.axAttribute(application, "AXFocusedWindow")))
    walk(accessibility, window, 0, state);
  if (state.best) return state.best;
  walk(accessibility, application, 0, state);
  return state.best;
}

}  // namespace pimsel
