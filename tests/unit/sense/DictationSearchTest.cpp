/*
 * Runs findDictationButton over a table of fake element trees and checks the name of the element
 * it returns. The search looks through the focused window first, and goes on to the whole
 * application only when that gave no match. Within a pass a sure match ends the search at once,
 * while a likely one is kept in case nothing better follows. Depth, label length and a count of
 * visited elements shared by both passes bound the work. A separate test covers axLabel, which
 * joins an element's texts into one label.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sense/AxLabel.h"
#include "sense/DictationSearch.h"
#include "tests/support/FakeAssistant.h"

namespace pimsel {
namespace {

using testing::axButton;
using testing::axCheckBox;
using testing::axGroup;
using testing::axNode;
using testing::axWindow;
using testing::FakeElementRef;
using testing::InMemoryAccessibility;

// The element at the bottom of `levels` nested groups, so it sits at depth `levels`.
FakeElementRef nested(int levels, FakeElementRef bottom) {
  // Starts at 1 because the application or window that holds the result is itself the level above:
  // 59 levels means 58 groups at depths 1 to 58 and the bottom element at depth 59.
  for (int i = 1; i < levels; ++i)
    bottom = axGroup({bottom});
  return bottom;
}

// `fillers` plain elements, then `last`.
std::vector<FakeElementRef> after(int fillers, FakeElementRef last) {
  // The window holding these children adds one more element. With 29995 fillers the first pass
  // visits 1 + 29995 + 1 = 29997, so the application is number 29998 and the button 29999. One
  // more filler makes the button number 30000, which is refused.
  std::vector<FakeElementRef> children;
  children.reserve(std::size_t(fillers) + 1);
  for (int i = 0; i < fillers; ++i)
    children.push_back(axNode("AXGroup"));
  children.push_back(std::move(last));
  return children;
}

// Holds functions that build the trees, not the trees themselves, so the elements are made when a
// case runs and the large trees do not all exist from registration on.
struct SearchCase {
  std::string name;
  std::function<FakeElementRef()> focusedWindow;  // null: no focused window
  std::function<std::vector<FakeElementRef>()> applicationContent;
  // Cases must give the wanted element a name of its own within the tree, since the name is all
  // that is compared.
  std::string pressed;  // the element's name; empty: nothing is found
};

std::vector<SearchCase> searchCases() {
  return {
      {"aSureMatchBeatsAnEarlierLikelyOne", nullptr,
       [] {
         // The likely match stands first on purpose: a search that stopped at it would return
         // "Voice input".
         return std::vector{axCheckBox("Voice input"), axButton("Start dictation")};
       },
       "Start dictation"},
      {"recordIsASureMatchToo", nullptr,
       [] {
         return std::vector{axButton("Use microphone"), axButton("Record audio")};
       },
       "Record audio"},
      {"amongLikelyMatchesTheFirstWins", nullptr,
       [] {
         return std::vector{axButton("Use microphone"), axCheckBox("Voice input")};
       },
       "Use microphone"},
      {"theFirstSureMatchEndsTheSearch", nullptr,
       [] {
         // Both names are sure matches, so only the order decides between them.
         return std::vector{axButton("Dictate"), axButton("Start dictation")};
       },
       "Dictate"},
      {"messageActionsAreNeverPressedInAnyCapitals", nullptr,
       [] { return std::vector{axButton("SHOW MESSAGE ACTIONS: dictate")}; }, ""},
      {"labelsOverThirtyCharactersAreNeverPressed", nullptr,
       [] { return std::vector{axButton("Start dictation of a new message")}; }, ""},
      {"thirtyCharactersStillCount", nullptr,
       [] { return std::vector{axButton("Start dictation in the message")}; },
       "Start dictation in the message"},
      {"charactersAreCountedNotBytes", nullptr,
       [] {
         // The label has 7 + 12 + 8 = 27 characters but 39 bytes, so counting bytes would put it
         // over the limit of 30.
         return std::vector{
             axButton("Diktat \xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC"
                      "\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC dictate")};
       },
       "Diktat \xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC"
       "\xC3\xBC\xC3\xBC dictate"},
      {"onlyButtonsAndCheckBoxesArePressed", nullptr,
       [] {
         // The static text has the better wording, but its role rules it out, which leaves the
         // merely likely button.
         return std::vector{axNode("AXStaticText", "Start dictation"), axButton("Microphone")};
       },
       "Microphone"},
      {"childrenOfButtonsAreSearchedToo", nullptr,
       [] { return std::vector{axButton("Options", {axButton("Dictate")})}; }, "Dictate"},
      {"aLikelyMatchInTheFocusedWindowSkipsTheWholeApplication",
       [] { return axWindow("focused", false, {axButton("Use microphone")}); },
       [] { return std::vector{axButton("Start dictation")}; }, "Use microphone"},
      {"anEmptyFocusedWindowFallsBackToTheWholeApplication",
       [] { return axWindow("focused", false, {axButton("Send")}); },
       [] { return std::vector{axButton("Start dictation")}; }, "Start dictation"},
      {"aMatchAtDepthFiftyNineIsFound", nullptr,
       [] { return std::vector{nested(59, axButton("Dictate"))}; }, "Dictate"},
      {"aMatchAtDepthSixtyIsNotFound", nullptr,
       [] { return std::vector{nested(60, axButton("Dictate"))}; }, ""},
      // One count over both passes: the focused window's 1 + fillers elements, then the
      // application and the button, which is entered while the count stays under 30000.
      {"theCountSharedByBothPassesStillAdmitsTheLastElement",
       [] { return axWindow("focused", false, after(29995, axNode("AXGroup"))); },
       [] { return std::vector{axButton("Dictate")}; }, "Dictate"},
      {"theCountSharedByBothPassesStopsAtThirtyThousand",
       [] { return axWindow("focused", false, after(29996, axNode("AXGroup"))); },
       [] { return std::vector{axButton("Dictate")}; }, ""},
  };
}

class DictationSearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(DictationSearch, PressesTheBestLabelledButton) {
  const SearchCase& c = GetParam();
  InMemoryAccessibility accessibility;
  const FakeElementRef application = axNode("AXApplication", "", c.applicationContent());
  // The window is reachable only through this attribute and is not among the application's
  // children, so the second pass does not visit it again.
  if (c.focusedWindow) application->attributes["AXFocusedWindow"] = AxElement(c.focusedWindow());

  const AxElement found = findDictationButton(accessibility, application);
  // When nothing was found the cast yields null and the name becomes empty, which is how the table
  // writes "no match".
  const auto* node = dynamic_cast<const testing::FakeElement*>(found.get());
  EXPECT_EQ(node ? node->name : std::string(), c.pressed);
}

// The case name becomes part of the test's name, so it must be unique and made of letters and
// digits, without spaces.
INSTANTIATE_TEST_SUITE_P(Trees, DictationSearch, ::testing::ValuesIn(searchCases()),
                         [](const auto& testCase) { return testCase.param.name; });

TEST(DictationLabel, JoinsDescriptionTitleAndHelpSkippingWhatIsEmptyOrNotText) {
  InMemoryAccessibility accessibility;
  const FakeElementRef element = axButton("Dictate");
  element->attributes["AXTitle"] = std::string();
  element->attributes["AXHelp"] = std::string("Start dictation");
  EXPECT_EQ(axLabel(accessibility, element), "Dictate | Start dictation");

  // A value of another type is skipped rather than printed as text, so the label now begins with
  // the title.
  element->attributes["AXDescription"] = true;
  element->attributes["AXTitle"] = std::string("Mic");
  EXPECT_EQ(axLabel(accessibility, element), "Mic | Start dictation");
  EXPECT_EQ(axLabel(accessibility, axNode("AXGroup")), "");
}

}  // namespace
}  // namespace pimsel
