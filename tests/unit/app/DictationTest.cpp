/*
 * Checks how the delegate starts dictation in the assistant: it asks for accessibility access,
 * looks for the button and presses it, or tries again on a timer. The fixture puts a fake
 * application element under the assistant's process id; a test hangs buttons on it, calls
 * startDictation(8) and moves virtual time forward. Outcomes are read from the recorded
 * accessibility calls, the log file and the number of timers still pending.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/AppFixture.h"

namespace pimsel {
namespace {

using testing::AppFixture;
using testing::axAdopt;
using testing::axButton;
using testing::axGroup;
using testing::axNode;
using testing::FakeElementRef;
using Calls = std::vector<std::string>;

constexpr int claudePid = 7;

// Starting dictation on virtual time, against an in-memory assistant.
class DictationTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    accessibility.trusted = true;
    assistant.pid = claudePid;
    // The map and the member refer to the same element, so a button adopted later, even between
    // two tries, is there for the next search.
    accessibility.applications[claudePid] = application;
  }

  // Reads the file anew on each call. A log that was never written reads as empty text, which is
  // what the tests for silence rely on.
  std::string logText() const {
    std::ifstream in(logFile());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // The log's messages, each without its time stamp; a message may span lines.
  Calls loggedMessages() const {
    Calls messages;
    std::istringstream in(logText());
    for (std::string line; std::getline(in, line);) {
      // A stamp takes 19 characters and the zone " +0000 " the next 7, so a message starts at
      // column 26. A line without that pattern continues the message before it, as the element
      // dump does.
      if (line.size() > 26 && line.compare(19, 7, " +0000 ") == 0)
        messages.push_back(line.substr(26));
      else if (!messages.empty())
        messages.back() += "\n" + line;
    }
    return messages;
  }

  // Counts tries: the trust question is asked once per try, whether or not a button turns up.
  long searches() const {
    return std::count(accessibility.calls.begin(), accessibility.calls.end(), "trusted? (asking)");
  }

  FakeElementRef application = axNode("AXApplication");
};

TEST_F(DictationTest, PressesTheButtonAndLogsItsLabelAndResult) {
  axAdopt(application, {axButton("Start dictation")});
  delegate->startDictation(8);
  EXPECT_EQ(accessibility.changes(), (Calls{"AXPress Start dictation"}));
  EXPECT_EQ(loggedMessages(), (Calls{"dictation: pressed Start dictation (0)"}));
  EXPECT_EQ(time.pendingTimers(), 0u);
}

TEST_F(DictationTest, APressThatFailsStillLogsItsCode) {
  axAdopt(application, {axButton("Dictate")});
  accessibility.actionResult = axActionUnsupported;
  delegate->startDictation(8);
  EXPECT_EQ(loggedMessages(), (Calls{"dictation: pressed Dictate (-25206)"}));
}

TEST_F(DictationTest, WithoutAccessItAsksLogsAndGivesUp) {
  accessibility.trusted = false;
  axAdopt(application, {axButton("Dictate")});
  delegate->startDictation(8);
  EXPECT_EQ(searches(), 1);
  EXPECT_TRUE(accessibility.changes().empty());
  EXPECT_EQ(loggedMessages(), (Calls{"dictation: no Accessibility access yet"}));
  EXPECT_EQ(time.pendingTimers(), 0u);
}

TEST_F(DictationTest, AnAssistantThatDoesNotRunEndsItSilently) {
  assistant.pid.reset();
  delegate->startDictation(8);
  EXPECT_TRUE(loggedMessages().empty());
  EXPECT_EQ(time.pendingTimers(), 0u);
}

TEST_F(DictationTest, AButtonThatAppearsOnTheThirdTryIsPressedWithoutADump) {
  delegate->startDictation(8);
  time.advance(0.3);
  // Tries fall at 0, 0.3 and 0.6 s, so two have run here and the third is still to come.
  EXPECT_EQ(searches(), 2);
  axAdopt(application, {axGroup({axButton("Start dictation")})});
  time.advance(0.299);
  EXPECT_TRUE(accessibility.changes().empty()) << "the third try waits its 0.3 s";
  time.advance(0.001);
  EXPECT_EQ(accessibility.changes(), (Calls{"AXPress Start dictation"}));
  EXPECT_EQ(loggedMessages(), (Calls{"dictation: pressed Start dictation (0)"}));
  // Long enough for the remaining five tries, had the press not ended the series.
  time.advance(10);
  EXPECT_EQ(searches(), 3);
}

TEST_F(DictationTest, AfterEightFruitlessTriesItLogsTheElementsAroundTheMessageBox) {
  FakeElementRef box = axNode("AXTextArea", "Message box");
  axAdopt(application, {axGroup({box, axButton("Send")})});
  application->attributes["AXFocusedUIElement"] = AxElement(box);

  delegate->startDictation(8);
  // The first try runs at once, so the eighth comes after seven waits: 7 * 0.3 = 2.1 s.
  time.advance(2.099);
  EXPECT_EQ(searches(), 7);
  EXPECT_TRUE(loggedMessages().empty());
  time.advance(0.001);
  EXPECT_EQ(searches(), 8);
  EXPECT_EQ(loggedMessages(), (Calls{"dictation: found no mic button. Around the message box:\n"
                                     "  AXApplication []  \n"
                                     "    AXGroup []  \n"
                                     "      AXTextArea [Message box]  \n"
                                     "      AXButton [Send]  "}));
  EXPECT_EQ(time.pendingTimers(), 0u);
}

}  // namespace
}  // namespace pimsel
