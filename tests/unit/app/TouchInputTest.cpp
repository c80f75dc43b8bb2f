#include <gtest/gtest.h>

#include "tests/support/AppFixture.h"

namespace pimsel {
namespace {

using testing::AppFixture;
using Calls = std::vector<std::string>;

// Presses on virtual time. A single tap acts 0.3 s after its press; a second press within
// that time makes a double tap, which acts at once.
class TouchInputTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    delegate->button = &surface;
    time.setLocalTime({2025, 6, 15, 14, 0, 0});
    // A long clip that may not be cut keeps react() from starting anything.
    delegate->play(clips().wave * 10, false, {});
  }
};

TEST_F(TouchInputTest, ASingleTapActsAfterTheDoubleTapWindow) {
  delegate->tapped();
  time.advance(0.299);
  EXPECT_TRUE(assistant.calls.empty());
  time.advance(0.001);
  EXPECT_EQ(assistant.calls, (Calls{"frontmost?", "open /apps/claude.desktop"}));
  EXPECT_FALSE(delegate->pendingTap);
}

TEST_F(TouchInputTest, TwoPressesWithinTheWindowMakeOneDoubleTap) {
  delegate->tapped();
  time.advance(0.25);
  delegate->tapped();
  EXPECT_EQ(assistant.calls, (Calls{"frontmost?", "open /apps/claude.desktop"}));  // at once
  time.advance(5);
  EXPECT_EQ(assistant.calls.size(), 2u) << "no single tap follows";
}

TEST_F(TouchInputTest, TwoSlowPressesAreTwoSingleTapsEachDecidingAtItsOwnMoment) {
  delegate->tapped();
  time.advance(0.35);
  EXPECT_EQ(assistant.calls, (Calls{"frontmost?", "open /apps/claude.desktop"}));
  delegate->tapped();
  time.advance(0.3);
  EXPECT_EQ(assistant.calls,
            (Calls{"frontmost?", "open /apps/claude.desktop", "frontmost?", "hide 4242"}));
}

TEST_F(TouchInputTest, AThirdQuickPressStartsANewSingleTap) {
  delegate->tapped();
  time.advance(0.1);
  delegate->tapped();
  time.advance(0.1);
  delegate->tapped();
  EXPECT_EQ(assistant.calls, (Calls{"frontmost?", "open /apps/claude.desktop"}));
  time.advance(0.3);
  EXPECT_EQ(assistant.calls,
            (Calls{"frontmost?", "open /apps/claude.desktop", "frontmost?", "hide 4242"}));
}

// Dictation starts where it asks for access with the prompt; nothing else in a double tap
// does.
bool dictationStarted(const testing::InMemoryAccessibility& accessibility) {
  for (const std::string& call : accessibility.calls) {
    if (call == "trusted? (asking)") return true;
  }
  return false;
}

TEST_F(TouchInputTest, ADoubleTapGivesAWindowThatWasBehindTimeToComeForward) {
  delegate->tapped();
  delegate->tapped();
  time.advance(0.799);
  EXPECT_FALSE(dictationStarted(accessibility));
  time.advance(0.001);
  EXPECT_TRUE(dictationStarted(accessibility));
}

TEST_F(TouchInputTest, ADoubleTapOnTheAssistantInFrontStartsDictationOnTheNextTurn) {
  assistant.frontmost = true;
  assistant.pid = 7;
  delegate->needsAttention = true;
  delegate->attentionSince = time.now();
  delegate->tapped();
  delegate->tapped();
  EXPECT_FALSE(delegate->needsAttention) << "the pet reacts at once";
  EXPECT_FALSE(dictationStarted(accessibility)) << "not inside the press";
  time.runDue();
  EXPECT_TRUE(dictationStarted(accessibility));
}

TEST_F(TouchInputTest, ATapDuringAnAlertEndsTheAttentionWhateverTheWindowDoes) {
  delegate->needsAttention = true;
  delegate->attentionSince = time.now();
  delegate->tapped();
  time.advance(0.3);
  EXPECT_FALSE(delegate->needsAttention);
}

// Without the desktop assistant, a tap brings forward the terminal window a session runs in.
class SessionWindowTapTest : public TouchInputTest {
 protected:
  void SetUp() override {
    TouchInputTest::SetUp();
    assistant.location.reset();  // not installed, and not running
    assistant.openWindows = {101, 202};
  }
  void hear(const std::string& name, const std::string& session,
            std::optional<std::uint64_t> window) {
    delegate->signal(name, HookSignalOrigin{session, std::nullopt, "", window});
    time.advance(1);
  }
  Calls tap() {
    assistant.calls.clear();
    delegate->tapped();
    time.advance(0.3);
    return assistant.calls;
  }
};

TEST_F(SessionWindowTapTest, RaisesTheWindowOfTheSessionThatLastAskedElseTheOneLastHeard) {
  hear("working", "a", 101);
  hear("working", "b", 202);
  EXPECT_EQ(tap(), (Calls{"bring forward 202"})) << "none asked: the one last heard";
  hear("attention", "a", std::nullopt);  // a signal without a window keeps the known one
  hear("working", "b", 202);
  EXPECT_EQ(tap(), (Calls{"bring forward 101"})) << "the one that asked, though heard earlier";
  hear("question", "c", std::nullopt);  // asked last, but its window is not known
  EXPECT_EQ(tap(), (Calls{"bring forward 101"}));
}

TEST_F(SessionWindowTapTest, AClosedWindowIsForgottenAndTheTapActsAsWithoutOne) {
  hear("working", "a", 303);  // not open any more
  EXPECT_EQ(tap(), (Calls{"bring forward 303", "frontmost?"}));
  EXPECT_EQ(tap(), (Calls{"frontmost?"})) << "tried once only";
  hear("working", "b", 202);
  hear("working", "c", 404);
  EXPECT_EQ(tap(), (Calls{"bring forward 404", "bring forward 202"}))
      << "the next session's window stands in for a closed one";
}

TEST_F(SessionWindowTapTest, TheDesktopAssistantKeepsTheTap) {
  hear("working", "a", 101);
  assistant.pid = 77;  // running, though not installed
  EXPECT_EQ(tap(), (Calls{"frontmost?", "unhide 77"}));
  assistant.pid.reset();
  assistant.location = "/apps/claude.desktop";
  EXPECT_EQ(tap(), (Calls{"frontmost?", "open /apps/claude.desktop"}));
}

TEST_F(SessionWindowTapTest, TheTapStillReacts) {
  hear("attention", "a", 101);
  ASSERT_TRUE(delegate->needsAttention);
  EXPECT_EQ(tap(), (Calls{"bring forward 101"}));
  EXPECT_FALSE(delegate->needsAttention);
}

}  // namespace
}  // namespace pimsel
