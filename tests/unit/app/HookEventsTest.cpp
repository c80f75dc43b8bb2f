/*
 * Checks the mapping from a tool's hook event, given as JSON, to the signals sent to the pet. A
 * table of named cases runs through one parameterized test that parses the event, calls
 * hookActionFor and compares the signals, in order, and the note. A separate test covers which
 * session ids are carried along. Events with unknown, missing or wrongly typed fields are part of
 * the table: they must yield a reduced action or none, not an error.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/HookEvents.h"

namespace pimsel {
namespace {

using Signals = std::vector<std::string>;

// One row of the table. An empty signal list stands for "no action at all", so an action with no
// signals cannot be expressed here. The note matters just for rows that expect an action.
struct Case {
  const char* name;
  const char* event;  // the JSON the tool passes
  Signals signals;    // empty: no action
  HookNote note = HookNote::none;
};

class HookEventCases : public ::testing::TestWithParam<Case> {};

TEST_P(HookEventCases, GiveTheirSignals) {
  const Case& c = GetParam();
  // Malformed JSON throws in parse and fails the test, so the rows hold valid JSON of unexpected
  // shape, not broken text.
  const std::optional<HookAction> action = hookActionFor(nlohmann::json::parse(c.event));
  // The message reads the action's signals, which is fine because it is evaluated only if the
  // check fails, that is, when there is an action.
  if (c.signals.empty()) {
    EXPECT_FALSE(action) << action->signals.front();
    return;
  }
  // An ASSERT, not an EXPECT: the lines below dereference the action and must not run without one.
  ASSERT_TRUE(action);
  EXPECT_EQ(action->signals, c.signals);
  EXPECT_EQ(action->note, c.note);
}

// The tool name is joined in by literal concatenation, so it has to be a string literal:
// PRE("Edit") yields "tool_name":"Edit" inside the JSON.
#define PRE(tool)                                                                       \
  R"({"hook_event_name":"PreToolUse","session_id":"s","cwd":"/tmp","tool_name":")" tool \
  R"(","tool_input":{},"tool_use_id":"toolu_1"})"
#define POST(tool)                                                          \
  R"({"hook_event_name":"PostToolUse","session_id":"s","tool_name":")" tool \
  R"(","tool_input":{},"tool_response":{"stdout":""},"tool_use_id":"toolu_1"})"
// Unlike the tool name, the interrupt value is pasted without quotes. "true" becomes a JSON
// boolean, while "\"true\"" becomes a JSON string, which does not count as an interrupt.
#define FAILURE(tool, interrupt)                                                   \
  R"({"hook_event_name":"PostToolUseFailure","session_id":"s","tool_name":")" tool \
  R"(","tool_input":{},"tool_use_id":"toolu_1","error":"x","is_interrupt":)" interrupt "}"

// The case name becomes part of the test's name, so it must be unique and consist of letters,
// digits and underscores. Signal order is part of the expectation. A tool event starts with
// "working", except when an interrupt ends the turn: then "done" comes last and "working" is left
// out, so an interrupted Bash gives "failed", "done" and an interrupted Read just "done". A tool
// name that is unknown or not a string still gives "working", whereas an event name that is not a
// string gives no action.
INSTANTIATE_TEST_SUITE_P(
    Events, HookEventCases,
    ::testing::Values(
        Case{"prompt",
             R"({"hook_event_name":"UserPromptSubmit","session_id":"s","prompt":"hi"})",
             {"working"}},
        // Every tool event says "working" before what it acts out.
        Case{"edit", PRE("Edit"), {"working", "type"}},
        Case{"write", PRE("Write"), {"working", "type"}},
        Case{"multiEdit", PRE("MultiEdit"), {"working", "type"}},
        Case{"notebookEdit", PRE("NotebookEdit"), {"working", "type"}},
        Case{"read", PRE("Read"), {"working", "read"}},
        Case{"glob", PRE("Glob"), {"working", "read"}},
        Case{"grep", PRE("Grep"), {"working", "read"}},
        Case{"webFetch", PRE("WebFetch"), {"working", "surf"}},
        Case{"webSearch", PRE("WebSearch"), {"working", "surf"}},
        Case{"bash", PRE("Bash"), {"working", "command"}},
        Case{"agent", PRE("Agent"), {"working", "agents"}},
        Case{"task", PRE("Task"), {"working", "agents"}},
        Case{"askUser", PRE("AskUserQuestion"), {"working", "question"}},
        Case{"otherTool", PRE("TodoWrite"), {"working"}},
        Case{"mcpTool", PRE("mcp__github__search"), {"working"}},
        Case{"toolNamesAreExact", PRE("bash"), {"working"}},
        Case{"bashPassed", POST("Bash"), {"working", "passed"}},
        Case{"editDone", POST("Edit"), {"working"}},
        Case{"questionAnswered", POST("AskUserQuestion"), {"working"}},
        Case{"bashFailed", FAILURE("Bash", "false"), {"working", "failed"}},
        Case{"readFailed", FAILURE("Read", "false"), {"working"}},
        Case{"bashFailedWithoutInterruptField",
             R"({"hook_event_name":"PostToolUseFailure","tool_name":"Bash","error":"exit 1"})",
             {"working", "failed"}},
        // No Stop follows an interrupt.
        Case{"bashInterrupted", FAILURE("Bash", "true"), {"failed", "done"}},
        Case{"readInterrupted", FAILURE("Read", "true"), {"done"}},
        Case{"interruptNotABool", FAILURE("Bash", "\"true\""), {"working", "failed"}},
        Case{
            "permissionDialog",
            R"({"hook_event_name":"PermissionRequest","session_id":"s","tool_name":"Bash","tool_input":{"command":"rm -rf build"}})",
            {"attention"}},
        Case{"subagentStop",
             R"({"hook_event_name":"SubagentStop","session_id":"s"})",
             {"agentsback"}},
        Case{
            "permissionNotification",
            R"({"hook_event_name":"Notification","message":"Claude needs your permission","notification_type":"permission_prompt"})",
            {"attention"}},
        Case{"elicitation",
             R"({"hook_event_name":"Notification","notification_type":"elicitation_dialog"})",
             {"question"}},
        Case{"idleIsNoQuestion",
             R"({"hook_event_name":"Notification","notification_type":"idle_prompt"})",
             {}},
        Case{"authSuccess",
             R"({"hook_event_name":"Notification","notification_type":"auth_success"})",
             {}},
        Case{"notificationWithoutType", R"({"hook_event_name":"Notification","message":"m"})", {}},
        Case{"stop", R"({"hook_event_name":"Stop","stop_hook_active":false})", {"done"}},
        Case{"sessionEnd",
             R"({"hook_event_name":"SessionEnd","session_id":"s","reason":"exit"})",
             {"done"}},
        Case{"rateLimit",
             R"({"hook_event_name":"StopFailure","error":"rate_limit","message":"resets 5pm"})",
             {"limit"},
             HookNote::limitHit},
        Case{"overloaded", R"({"hook_event_name":"StopFailure","error":"overloaded"})", {}},
        Case{"errorOfOtherType",
             R"({"hook_event_name":"StopFailure","error":{"type":"rate_limit"}})",
             {}},
        Case{"sessionStart", R"({"hook_event_name":"SessionStart","source":"startup"})", {}},
        Case{"nameNotAString", R"({"hook_event_name":7,"tool_name":"Bash"})", {}},
        Case{"toolNameNotAString",
             R"({"hook_event_name":"PreToolUse","tool_name":["Bash"]})",
             {"working"}},
        Case{"noName", R"({"tool_name":"Bash"})", {}}, Case{"array", R"(["Stop"])", {}},
        Case{"string", R"("Stop")", {}}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// An unusable id does not suppress the action: the event still gives its signals, with an empty
// session.
TEST(HookEvents, CarryTheSessionIdWhenThePetCanKeepIt) {
  // Builds a Stop event around the id and returns the session of its action. Stop gives an action
  // whatever the id, so value() throws, and fails the test, only if that stops being true.
  const auto sessionOf = [](const nlohmann::json& id) {
    nlohmann::json event = {{"hook_event_name", "Stop"}};
    // Null stands for a field that is left out, not for a JSON null in the event.
    if (!id.is_null()) event["session_id"] = id;
    return hookActionFor(event).value().session;
  };
  EXPECT_EQ(sessionOf("9f3c2a1e-7b4d-4e0a-9c55-1d2e3f4a5b6c"),
            "9f3c2a1e-7b4d-4e0a-9c55-1d2e3f4a5b6c");
  EXPECT_EQ(sessionOf(nullptr), "") << "no id: the anonymous session";
  EXPECT_EQ(sessionOf(42), "");
  EXPECT_EQ(sessionOf(std::string(129, 'a')), "") << "too long to be an id";
  EXPECT_EQ(sessionOf(std::string("a\nb")), "");
  // The explicit length keeps the zero byte and the "b" after it; built from the bare literal, the
  // string would end at "a" and test nothing special.
  EXPECT_EQ(sessionOf(std::string("a\0b", 3)), "");
}

}  // namespace
}  // namespace pimsel
