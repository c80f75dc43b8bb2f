/*
 * Builds small trees of fake elements, focuses one of them and checks the outline that
 * composerDump returns, line by line. The dump climbs from the focused element to at most its
 * fourth ancestor and then walks down from there, so the focus decides where the outline begins. A
 * line is indented by two spaces plus two for each level below that start. The other tests pin the
 * limits on label length, depth and number of lines.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sense/ComposerDump.h"
#include "tests/support/FakeAssistant.h"

namespace pimsel {
namespace {

using testing::axButton;
using testing::axGroup;
using testing::axNode;
using testing::FakeElementRef;
using testing::InMemoryAccessibility;
using Lines = std::vector<std::string>;

class ComposerDumpTest : public ::testing::Test {
 protected:
  // The focus is an attribute of the application, so it has to be set before the dump is taken.
  Lines dumpWithFocusOn(const FakeElementRef& focused) {
    application->attributes["AXFocusedUIElement"] = AxElement(focused);
    return composerDump(accessibility, application);
  }

  InMemoryAccessibility accessibility;
  FakeElementRef application = axNode("AXApplication");
};

TEST_F(ComposerDumpTest, SaysSoWhenNothingIsFocused) {
  EXPECT_EQ(composerDump(accessibility, application), (Lines{"  (nothing focused)"}));
}

// After the label come the identifiers and the role description, then at most four classes joined
// by dots. Empty parts keep their separating spaces, hence the two spaces that end a plain group's
// line. An empty identifier adds nothing, and a class list that is not a list is ignored.
TEST_F(ComposerDumpTest, OutlinesFromFourLevelsAboveTheFocusWithNamesAndClasses) {
  FakeElementRef box = axNode("AXTextArea", "Message box");
  box->attributes["AXIdentifier"] = std::string("composer");
  box->attributes["AXDOMIdentifier"] = std::string();
  box->attributes["AXRoleDescription"] = std::string("text entry area");
  box->attributes["AXDOMClassList"] = std::vector<std::string>{"a", "b", "c", "d", "e"};
  FakeElementRef mic = axButton("Mic");
  mic->attributes["AXDOMClassList"] = std::string("not a list");
  FakeElementRef top = axGroup({axGroup({axGroup({axGroup({box, mic})})})});
  FakeElementRef aboveTheTop = axGroup({top});  // a fifth level up, left out

  EXPECT_EQ(dumpWithFocusOn(box),
            (Lines{
                "  AXGroup []  ",
                "    AXGroup []  ",
                "      AXGroup []  ",
                "        AXGroup []  ",
                "          AXTextArea [Message box] composer text entry area a.b.c.d",
                "          AXButton [Mic]  ",
            }));
}

TEST_F(ComposerDumpTest, ClimbsNoHigherThanTheTopAndShowsAMissingRole) {
  FakeElementRef box = axNode("", "Message box");
  FakeElementRef top = axGroup({box});
  EXPECT_EQ(dumpWithFocusOn(box), (Lines{"  AXGroup []  ", "    ? [Message box]  "}));
}

// The child keeps the indent of its real depth: "Hello" is at depth 2 and gets six spaces,
// although no line was written for its parent at depth 1.
TEST_F(ComposerDumpTest, EmptyStaticTextsLeaveNoLineButTheirChildrenDo) {
  FakeElementRef box = axNode("AXTextArea", "Message box");
  FakeElementRef top =
      axGroup({axNode("AXStaticText", "", {axNode("AXStaticText", "Hello")}), box});
  EXPECT_EQ(dumpWithFocusOn(box), (Lines{"  AXGroup []  ", "      AXStaticText [Hello]  ",
                                         "    AXTextArea [Message box]  "}));
}

TEST_F(ComposerDumpTest, CutsLabelsToSixtyCharactersWithoutSplittingOne) {
  // 59 letters and then a two-byte character, which is the sixtieth.
  const std::string label = std::string(59, 'x') + "\xC3\xA9" + "and the rest of the message";
  // The kept label is 60 characters but 61 bytes long, so a cut by bytes would leave half of the
  // last character.
  FakeElementRef box = axNode("AXTextArea", label);
  const Lines lines = dumpWithFocusOn(box);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "  AXTextArea [" + std::string(59, 'x') + "\xC3\xA9]  ");
}

TEST_F(ComposerDumpTest, GoesNoDeeperThanThirteenLevels) {
  FakeElementRef bottom = axNode("AXTextArea", "Message box");
  FakeElementRef chain = bottom;
  for (int i = 0; i < 14; ++i)
    chain = axGroup({chain});  // the box sits at depth 14 below the top group
  // The outermost group has the focus and no parent, so it is depth 0. The 14 groups fill depths 0
  // to 13, and the last is indented by 2 + 2 * 13 = 28 spaces.
  const Lines lines = dumpWithFocusOn(chain);
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines.back(), std::string(28, ' ') + "AXGroup []  ");
}

TEST_F(ComposerDumpTest, StopsAtOneHundredFiftyLines) {
  std::vector<FakeElementRef> many;
  for (int i = 0; i < 200; ++i)
    many.push_back(axButton("Button " + std::to_string(i)));
  FakeElementRef top = axGroup(many);
  const Lines lines = dumpWithFocusOn(top);
  ASSERT_EQ(lines.size(), 150u);
  // The group takes the first line, which leaves 149 for the buttons numbered 0 to 148.
  EXPECT_EQ(lines.back(), "    AXButton [Button 148]  ");
}

}  // namespace
}  // namespace pimsel
