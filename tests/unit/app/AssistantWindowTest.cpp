/*
 * Checks how the delegate brings the assistant's windows up and tucks them away, using fakes that
 * record what is asked of them. A test arranges access, the process and its accessibility tree,
 * calls the delegate, and then compares the recorded calls with the expected ones. Changes to
 * windows and calls on the application are recorded in separate lists, so order is checked within
 * each list but not between them.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/AppFixture.h"

namespace pimsel {
namespace {

using testing::AppFixture;
using testing::axNode;
using testing::axWindow;
using testing::FakeElementRef;
using Calls = std::vector<std::string>;

constexpr int claudePid = 7;

// Bringing the assistant forward and tucking it away, with the assistant and the desktop's
// accessibility as the test arranges them.
class AssistantWindowTest : public AppFixture {
 protected:
  // The assistant runs as `claudePid` with these windows.
  FakeElementRef runWithWindows(std::vector<FakeElementRef> windows) {
    // Both sides must agree on the pid: it marks the assistant as running and is the key under
    // which the fake desktop finds its application element.
    assistant.pid = claudePid;
    FakeElementRef application = axNode("AXApplication");
    application->attributes["AXWindows"] = std::vector<AxElement>(windows.begin(), windows.end());
    accessibility.applications[claudePid] = application;
    // Returned so that a test can add the focused or main window, which the window list alone does
    // not name.
    return application;
  }

  // The messages of the log's entries, without their time stamps.
  Calls loggedMessages() const {
    std::ifstream in(logFile());
    Calls messages;
    // A time stamp such as "2025-06-14 10:00:00 +0000 " takes 26 characters. A line no longer than
    // that is kept whole, so a malformed entry shows up in the comparison.
    for (std::string line; std::getline(in, line);)
      messages.push_back(line.size() > 26 ? line.substr(26) : line);
    return messages;
  }

  bool askedWithPrompt() const {
    for (const std::string& call : accessibility.calls) {
      if (call == "trusted? (asking)") return true;
    }
    return false;
  }
};

TEST_F(AssistantWindowTest, BringingUpAnAssistantThatDoesNotRunLaunchesIt) {
  accessibility.trusted = true;
  delegate->bringUpClaude();
  EXPECT_EQ(assistant.calls, (Calls{"open /apps/claude.desktop"}));
  EXPECT_TRUE(accessibility.changes().empty());
}

TEST_F(AssistantWindowTest, BringingUpAnAssistantThatIsNotInstalledDoesNothing) {
  accessibility.trusted = true;
  // With no location there is nothing to open; access is granted so that it cannot be the reason
  // for doing nothing.
  assistant.location.reset();
  delegate->bringUpClaude();
  EXPECT_TRUE(assistant.calls.empty());
  EXPECT_TRUE(accessibility.changes().empty());
}

TEST_F(AssistantWindowTest, BringingUpRestoresAndRaisesOnlyTheFirstMinimisedWindow) {
  accessibility.trusted = true;
  // The open window comes first, so simply taking the first in the list would fail; the second
  // minimised one must stay as it is.
  runWithWindows({axWindow("open", false), axWindow("first minimised", true),
                  axWindow("second minimised", true)});
  delegate->bringUpClaude();
  EXPECT_EQ(accessibility.changes(),
            (Calls{"set AXMinimized=false on first minimised", "AXRaise first minimised"}));
  EXPECT_EQ(assistant.calls, (Calls{"unhide 7", "open /apps/claude.desktop"}));
}

TEST_F(AssistantWindowTest, WithoutAccessBringingUpNeverPromptsAndOnlyUnhidesAndOpens) {
  runWithWindows({axWindow("minimised", true)});
  delegate->bringUpClaude();
  EXPECT_FALSE(askedWithPrompt());
  EXPECT_TRUE(accessibility.changes().empty());
  EXPECT_EQ(assistant.calls, (Calls{"unhide 7", "open /apps/claude.desktop"}));
}

TEST_F(AssistantWindowTest, WithoutAccessTuckingAwayPromptsThenHidesTheApplication) {
  FakeElementRef focused = axWindow("focused", false);
  // A focused window exists, so hiding the whole application here follows from the missing access
  // and not from the lack of a window.
  runWithWindows({focused})->attributes["AXFocusedWindow"] = AxElement(focused);
  delegate->tuckAwayClaude();
  EXPECT_TRUE(askedWithPrompt());
  EXPECT_TRUE(accessibility.changes().empty());
  EXPECT_EQ(assistant.calls, (Calls{"hide 7"}));
  EXPECT_EQ(loggedMessages(), (Calls{"hid Claude (no Accessibility access)"}));
}

struct TuckCase {
  std::string name;
  bool focusedWindow;
  bool mainWindow;
  Calls changes;
  Calls assistantCalls;
  std::string logged;
};

class TuckingAway : public AssistantWindowTest, public ::testing::WithParamInterface<TuckCase> {};

TEST_P(TuckingAway, MinimisesTheFocusedElseTheMainWindowElseHides) {
  const TuckCase& c = GetParam();
  accessibility.trusted = true;
  FakeElementRef focused = axWindow("focused", false);
  FakeElementRef main = axWindow("main", false);
  // Both windows are in the list in every case. Only the attributes set below differ, so the last
  // case shows that a listed window that is neither focused nor main is not minimised.
  FakeElementRef application = runWithWindows({main, focused});
  if (c.focusedWindow) application->attributes["AXFocusedWindow"] = AxElement(focused);
  if (c.mainWindow) application->attributes["AXMainWindow"] = AxElement(main);

  delegate->tuckAwayClaude();
  EXPECT_EQ(accessibility.changes(), c.changes);
  EXPECT_EQ(assistant.calls, c.assistantCalls);
  EXPECT_EQ(loggedMessages(), (Calls{c.logged}));
}

INSTANTIATE_TEST_SUITE_P(
    Windows, TuckingAway,
    ::testing::Values(
        TuckCase{"focusedWindow",
                 true,
                 true,
                 {"set AXMinimized=true on focused"},
                 {},
                 "minimized Claude"},
        TuckCase{
            "mainWindow", false, true, {"set AXMinimized=true on main"}, {}, "minimized Claude"},
        TuckCase{"noWindow", false, false, {}, {"hide 7"}, "hid Claude (no Accessibility access)"}),
    [](const auto& testCase) { return testCase.param.name; });

TEST_F(AssistantWindowTest, TuckingAwayAnAssistantThatDoesNotRunOnlyLogs) {
  accessibility.trusted = true;
  delegate->tuckAwayClaude();
  EXPECT_TRUE(assistant.calls.empty());
  EXPECT_EQ(loggedMessages(), (Calls{"hid Claude (no Accessibility access)"}));
}

TEST_F(AssistantWindowTest, TheApplicationElementAsksForTheWholeTreeEveryTime) {
  // This call adds nothing to the recorded list; the two entries expected at the end come from the
  // two calls made while the assistant runs.
  EXPECT_EQ(delegate->claudeAX(), nullptr) << "not running";
  runWithWindows({});
  const AxElement first = delegate->claudeAX();
  const AxElement second = delegate->claudeAX();
  EXPECT_EQ(first, accessibility.applications[claudePid]);
  EXPECT_EQ(second, first);
  EXPECT_EQ(accessibility.calls, (Calls{"set AXManualAccessibility=true on AXApplication",
                                        "set AXManualAccessibility=true on AXApplication"}));
}

TEST_F(AssistantWindowTest, TheAssistantIsInFrontWhenTheDesktopSaysSo) {
  EXPECT_FALSE(delegate->claudeInFront());
  assistant.frontmost = true;
  EXPECT_TRUE(delegate->claudeInFront());
}

}  // namespace
}  // namespace pimsel
