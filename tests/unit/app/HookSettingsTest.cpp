#include <gtest/gtest.h>

#include "app/HookSettings.h"

namespace pimsel {
namespace {

using Json = nlohmann::ordered_json;

const std::string ours = "'/usr/local/bin/pimsel' --hook";

// Settings a user already has: other keys, another tool's hooks on an event the pet uses and
// on one it does not.
const char* userSettings = R"json({
  "model": "opus",
  "permissions": {"allow": ["Bash(ls:*)"]},
  "hooks": {
    "PreToolUse": [{"matcher": "Bash", "hooks": [{"type": "command", "command": "audit.sh"}]}],
    "SessionStart": [{"hooks": [{"type": "command", "command": "hello.sh"}]}]
  },
  "statusLine": {"type": "command", "command": "status.sh"}
})json";

int countOurs(const Json& settings) {
  int count = 0;
  for (const auto& [event, groups] : settings.at("hooks").items())
    for (const Json& group : groups)
      for (const Json& hook : group.at("hooks"))
        count += hook.at("command") == ours;
  return count;
}

TEST(HookSettings, AddsEachHookOnceAndRemovesExactlyThem) {
  const Json before = Json::parse(userSettings);
  std::string error;
  const auto once = withPimselHooks(before, ours, error);
  ASSERT_TRUE(once) << error;
  EXPECT_EQ(countOurs(*once), 10);
  EXPECT_EQ(once->at("model"), "opus");
  EXPECT_EQ(once->at("statusLine"), before.at("statusLine"));
  EXPECT_EQ(once->at("hooks").at("SessionStart"), before.at("hooks").at("SessionStart"));
  // The user's own group stays first, with the pet's after it.
  const Json& pre = once->at("hooks").at("PreToolUse");
  ASSERT_EQ(pre.size(), 2u);
  EXPECT_EQ(pre[0], before.at("hooks").at("PreToolUse")[0]);
  EXPECT_EQ(pre[1].at("matcher"),
            "Edit|Write|MultiEdit|NotebookEdit|Read|Glob|Grep|WebFetch|WebSearch|Bash|Agent|"
            "Task|AskUserQuestion");
  EXPECT_EQ(pre[1].at("hooks")[0],
            (Json{{"type", "command"}, {"command", ours}, {"timeout", 5}, {"async", true}}));
  EXPECT_FALSE(once->at("hooks").at("Stop")[0].contains("matcher"));
  // Keys keep the user's order.
  EXPECT_EQ(once->begin().key(), "model");

  const auto twice = withPimselHooks(*once, ours, error);
  ASSERT_TRUE(twice) << error;
  EXPECT_EQ(*twice, *once);

  const auto removed = withoutPimselHooks(*twice, error);
  ASSERT_TRUE(removed) << error;
  EXPECT_EQ(*removed, before);
  EXPECT_EQ(removed->dump(2), before.dump(2));
}

TEST(HookSettings, ReplacesTheHooksOfAnotherInstall) {
  std::string error;
  const auto old = withPimselHooks(Json::object(), "'/home/me/build/pimsel' --hook", error);
  ASSERT_TRUE(old);
  const auto moved = withPimselHooks(*old, ours, error);
  ASSERT_TRUE(moved);
  EXPECT_EQ(countOurs(*moved), 10);
  EXPECT_EQ(moved->dump().find("/home/me/build"), std::string::npos);
}

TEST(HookSettings, LeavesOtherHooksInAGroupItShares) {
  Json settings = Json::parse(R"({"hooks": {"Stop": [{"hooks": [
      {"type": "command", "command": "'/opt/pimsel/bin/pimsel' --hook"},
      {"type": "command", "command": "notify-send done"},
      {"type": "command", "command": "'/opt/other/bin/notpimsel' --hook"},
      {"type": "command", "command": "'/opt/pimsel/bin/pimsel' --hook; rm -rf ~"}]}]}})");
  std::string error;
  const auto removed = withoutPimselHooks(settings, error);
  ASSERT_TRUE(removed);
  const Json& hooks = removed->at("hooks").at("Stop")[0].at("hooks");
  ASSERT_EQ(hooks.size(), 3u);
  EXPECT_EQ(hooks[0].at("command"), "notify-send done");
}

TEST(HookSettings, EmptySettingsComeBackEmpty) {
  std::string error;
  const auto added = withPimselHooks(Json::object(), ours, error);
  ASSERT_TRUE(added);
  const auto removed = withoutPimselHooks(*added, error);
  ASSERT_TRUE(removed);
  EXPECT_EQ(*removed, Json::object());
}

TEST(HookSettings, RefusesShapesItCannotExtend) {
  for (const char* text : {R"([])", R"("x")", R"({"hooks": []})", R"({"hooks": "none"})",
                           R"({"hooks": {"Stop": {"command": "x"}}})"}) {
    std::string error;
    EXPECT_FALSE(withPimselHooks(Json::parse(text), ours, error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
  std::string error;
  EXPECT_FALSE(withoutPimselHooks(Json::array(), error));
}

TEST(HookSettings, QuotesOnlyWhatSingleQuotesCarry) {
  EXPECT_EQ(hookCommandFor("/usr/local/bin/pimsel"), ours);
  EXPECT_EQ(hookCommandFor("/home/a b/$HOME/`x`/pimsel"), "'/home/a b/$HOME/`x`/pimsel' --hook");
  EXPECT_FALSE(hookCommandFor("/home/o'brien/pimsel"));
  EXPECT_FALSE(hookCommandFor("/home/a\nb/pimsel"));
  EXPECT_FALSE(hookCommandFor("bin/pimsel"));
  EXPECT_FALSE(hookCommandFor(""));

  EXPECT_TRUE(isPimselHookCommand(ours));
  EXPECT_FALSE(isPimselHookCommand("/usr/local/bin/pimsel --hook"));
  EXPECT_FALSE(isPimselHookCommand("'/usr/local/bin/pimsel' --signal done"));
  EXPECT_FALSE(isPimselHookCommand("'/usr/bin/xpimsel' --hook"));
  EXPECT_FALSE(isPimselHookCommand("'/a'b/pimsel' --hook"));
  EXPECT_FALSE(isPimselHookCommand("'' --hook"));
}

}  // namespace
}  // namespace pimsel
