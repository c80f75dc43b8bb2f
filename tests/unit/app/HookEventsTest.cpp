#include <gtest/gtest.h>

#include "app/HookEvents.h"

namespace pimsel {
namespace {

struct Case {
  const char* name;
  const char* event;   // the JSON the tool passes
  const char* signal;  // empty: no action
  HookNote note = HookNote::none;
};

class HookEventCases : public ::testing::TestWithParam<Case> {};

TEST_P(HookEventCases, GiveTheirSignal) {
  const Case& c = GetParam();
  const std::optional<HookAction> action = hookActionFor(nlohmann::json::parse(c.event));
  if (*c.signal == '\0') {
    EXPECT_FALSE(action) << action->signal;
    return;
  }
  ASSERT_TRUE(action);
  EXPECT_EQ(action->signal, c.signal);
  EXPECT_EQ(action->note, c.note);
}

#define PRE(tool)                                                                       \
  R"({"hook_event_name":"PreToolUse","session_id":"s","cwd":"/tmp","tool_name":")" tool \
  R"(","tool_input":{}})"

INSTANTIATE_TEST_SUITE_P(
    Events, HookEventCases,
    ::testing::Values(
        Case{"prompt", R"({"hook_event_name":"UserPromptSubmit","session_id":"s","prompt":"hi"})",
             "working"},
        Case{"edit", PRE("Edit"), "type"}, Case{"write", PRE("Write"), "type"},
        Case{"multiEdit", PRE("MultiEdit"), "type"},
        Case{"notebookEdit", PRE("NotebookEdit"), "type"}, Case{"read", PRE("Read"), "read"},
        Case{"glob", PRE("Glob"), "read"}, Case{"grep", PRE("Grep"), "read"},
        Case{"webFetch", PRE("WebFetch"), "surf"}, Case{"webSearch", PRE("WebSearch"), "surf"},
        Case{"bash", PRE("Bash"), "command"}, Case{"agent", PRE("Agent"), "agents"},
        Case{"task", PRE("Task"), "agents"}, Case{"askUser", PRE("AskUserQuestion"), "question"},
        Case{"otherTool", PRE("TodoWrite"), ""}, Case{"mcpTool", PRE("mcp__github__search"), ""},
        Case{"toolNamesAreExact", PRE("bash"), ""},
        Case{
            "bashPassed",
            R"({"hook_event_name":"PostToolUse","tool_name":"Bash","tool_response":{"stdout":""}})",
            "passed"},
        Case{"editPassedIsNothing", R"({"hook_event_name":"PostToolUse","tool_name":"Edit"})", ""},
        Case{
            "bashFailed",
            R"({"hook_event_name":"PostToolUseFailure","tool_name":"Bash","error":"exit 1","is_interrupt":false})",
            "failed"},
        Case{"readFailedIsNothing",
             R"({"hook_event_name":"PostToolUseFailure","tool_name":"Read","error":"x"})", ""},
        Case{"subagentStop", R"({"hook_event_name":"SubagentStop","session_id":"s"})",
             "agentsback"},
        Case{
            "permission",
            R"({"hook_event_name":"Notification","message":"Claude needs your permission","notification_type":"permission_prompt"})",
            "attention"},
        Case{"elicitation",
             R"({"hook_event_name":"Notification","notification_type":"elicitation_dialog"})",
             "question"},
        Case{"idle", R"({"hook_event_name":"Notification","notification_type":"idle_prompt"})",
             "question"},
        Case{"authSuccess",
             R"({"hook_event_name":"Notification","notification_type":"auth_success"})", ""},
        Case{"notificationWithoutType", R"({"hook_event_name":"Notification","message":"m"})", ""},
        Case{"stop", R"({"hook_event_name":"Stop","stop_hook_active":false})", "done"},
        Case{"rateLimit",
             R"({"hook_event_name":"StopFailure","error":"rate_limit","message":"resets 5pm"})",
             "limit", HookNote::limitHit},
        Case{"overloaded", R"({"hook_event_name":"StopFailure","error":"overloaded"})", ""},
        Case{"errorOfOtherType",
             R"({"hook_event_name":"StopFailure","error":{"type":"rate_limit"}})", ""},
        Case{"sessionStart", R"({"hook_event_name":"SessionStart","source":"startup"})", ""},
        Case{"nameNotAString", R"({"hook_event_name":7,"tool_name":"Bash"})", ""},
        Case{"toolNameNotAString", R"({"hook_event_name":"PreToolUse","tool_name":["Bash"]})", ""},
        Case{"noName", R"({"tool_name":"Bash"})", ""}, Case{"array", R"(["Stop"])", ""},
        Case{"string", R"("Stop")", ""}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

}  // namespace
}  // namespace pimsel
