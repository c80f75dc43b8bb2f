/*
 * Merges the pet's own hooks and status-line command into a user's JSON settings, takes them out
 * again, and compares the result with what was there before. The hook tests hand in a finished
 * command line, while the status-line tests hand in a bare program path that gets quoted on the
 * way. Most checks chain the calls, feeding one result into the next, so a second install or an
 * uninstall works on real output. The JSON type keeps insertion order, so comparing dumps also
 * catches a key that moved.
 */
#include <gtest/gtest.h>

#include "app/HookSettings.h"

namespace pimsel {
namespace {

using Json = nlohmann::ordered_json;

// Quoted exactly as hookCommandFor builds it for this path; the counts below compare the whole
// string, so the quotes matter.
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

// Walks all events and counts exact matches, so the user's hooks and those of an install at
// another path add nothing. at() throws when a group has no hooks or a hook has no command, so
// settings passed here need both.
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
  // Ten is the total over all events; an event left out or a hook added twice would change it.
  EXPECT_EQ(countOurs(*once), 10);
  EXPECT_EQ(once->at("model"), "opus");
  EXPECT_EQ(once->at("statusLine"), before.at("statusLine"));
  EXPECT_EQ(once->at("hooks").at("SessionStart"), before.at("hooks").at("SessionStart"));
  // The user's own group stays first, with the pet's after it.
  const Json& pre = once->at("hooks").at("PreToolUse");
  // Has to be an ASSERT: pre is const, and indexing a const array past its end is undefined.
  ASSERT_EQ(pre.size(), 2u);
  EXPECT_EQ(pre[0], before.at("hooks").at("PreToolUse")[0]);
  EXPECT_EQ(pre[1].at("matcher"),
            "Edit|Write|MultiEdit|NotebookEdit|Read|Glob|Grep|WebFetch|WebSearch|Bash|Agent|"
            "Task|AskUserQuestion");
  // The extra parentheses keep the macro from splitting the initializer at its commas. The hook
  // sits alone in its own group, apart from the user's audit.sh.
  EXPECT_EQ(pre[1].at("hooks")[0],
            (Json{{"type", "command"}, {"command", ours}, {"timeout", 5}, {"async", true}}));
  EXPECT_FALSE(once->at("hooks").at("Stop")[0].contains("matcher"));
  // Keys keep the user's order.
  EXPECT_EQ(once->begin().key(), "model");

  // Installing over an installed result must find the hooks already there; adding blindly would
  // give twenty.
  const auto twice = withPimselHooks(*once, ours, error);
  ASSERT_TRUE(twice) << error;
  EXPECT_EQ(*twice, *once);

  const auto removed = withoutPimselHooks(*twice, error);
  ASSERT_TRUE(removed) << error;
  EXPECT_EQ(*removed, before);
  // The dump also pins the key order. Events that only the install had created must be gone, while
  // PreToolUse and SessionStart keep the user's groups.
  EXPECT_EQ(removed->dump(2), before.dump(2));
}

TEST(HookSettings, ReplacesTheHooksOfAnotherInstall) {
  std::string error;
  // Same program name under another folder: an own hook is known by the form of its command, not
  // by being equal to the new one.
  const auto old = withPimselHooks(Json::object(), "'/home/me/build/pimsel' --hook", error);
  ASSERT_TRUE(old);
  const auto moved = withPimselHooks(*old, ours, error);
  ASSERT_TRUE(moved);
  EXPECT_EQ(countOurs(*moved), 10);
  // The count above would still be 10 with the old hooks left beside the new ones, so the old path
  // is searched for as well.
  EXPECT_EQ(moved->dump().find("/home/me/build"), std::string::npos);
}

TEST(HookSettings, LeavesOtherHooksInAGroupItShares) {
  // Just the first of the four goes. The third has a file name that merely ends in pimsel, and the
  // fourth carries more shell text after the flag, so both count as someone else's.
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

// The install creates the hooks object and its event arrays, so the uninstall has to drop them
// once empty; otherwise an empty hooks object would stay behind.
TEST(HookSettings, EmptySettingsComeBackEmpty) {
  std::string error;
  const auto added = withPimselHooks(Json::object(), ours, error);
  ASSERT_TRUE(added);
  const auto removed = withoutPimselHooks(*added, error);
  ASSERT_TRUE(removed);
  EXPECT_EQ(*removed, Json::object());
}

TEST(HookSettings, RefusesShapesItCannotExtend) {
  // In turn: a root that is an array, a root that is a string, hooks as an array, hooks as a
  // string, and an event holding an object where a list of groups belongs.
  for (const char* text : {R"([])", R"("x")", R"({"hooks": []})", R"({"hooks": "none"})",
                           R"({"hooks": {"Stop": {"command": "x"}}})"}) {
    // Fresh for each text, so a message from an earlier round cannot satisfy the check.
    std::string error;
    EXPECT_FALSE(withPimselHooks(Json::parse(text), ours, error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
  std::string error;
  EXPECT_FALSE(withoutPimselHooks(Json::array(), error));
}

TEST(HookSettings, QuotesOnlyWhatSingleQuotesCarry) {
  EXPECT_EQ(hookCommandFor("/usr/local/bin/pimsel"), ours);
  // Spaces, dollar signs and backticks are literal between single quotes, so the path goes in
  // unchanged.
  EXPECT_EQ(hookCommandFor("/home/a b/$HOME/`x`/pimsel"), "'/home/a b/$HOME/`x`/pimsel' --hook");
  // A single quote would end the quoting early. The newline, the relative path and the empty path
  // below are refused too, with no command returned.
  EXPECT_FALSE(hookCommandFor("/home/o'brien/pimsel"));
  EXPECT_FALSE(hookCommandFor("/home/a\nb/pimsel"));
  EXPECT_FALSE(hookCommandFor("bin/pimsel"));
  EXPECT_FALSE(hookCommandFor(""));

  EXPECT_TRUE(isPimselHookCommand(ours));
  EXPECT_FALSE(isPimselHookCommand("/usr/local/bin/pimsel --hook"));
  EXPECT_FALSE(isPimselHookCommand("'/usr/local/bin/pimsel' --signal done"));
  EXPECT_FALSE(isPimselHookCommand("'/usr/bin/xpimsel' --hook"));
  // A quote inside the path means the quoted part ends at /a, so this is not one quoted program
  // followed by the flag.
  EXPECT_FALSE(isPimselHookCommand("'/a'b/pimsel' --hook"));
  EXPECT_FALSE(isPimselHookCommand("'' --hook"));
}

TEST(HookSettings, AReinstallAfterTheUsersEditsKeepsTheirOrderAndUpdatesInPlace) {
  std::string error;
  const auto installed = withPimselHooks(Json::parse(userSettings), ours, error);
  ASSERT_TRUE(installed);
  // The user moves keys around, adds an event after the pet's and a hook of their own.
  Json edited = Json::object();
  // Keys are written in the order they are first assigned, so this puts statusLine first and model
  // near the end.
  edited["statusLine"] = installed->at("statusLine");
  edited["hooks"] = Json::object();
  for (const auto& [event, groups] : installed->at("hooks").items())
    edited["hooks"][event] = groups;
  edited["hooks"]["PreCompact"] = Json::parse(R"([{"hooks": [{"command": "bye.sh"}]}])");
  // Placed in front, the user's group takes index 0 and pushes the pet's to index 1, which is
  // where the timeout is changed further down.
  edited["hooks"]["Stop"].insert(edited["hooks"]["Stop"].begin(),
                                 Json::parse(R"({"hooks": [{"command": "mine.sh"}]})"));
  edited["model"] = "sonnet";
  edited["permissions"] = installed->at("permissions");

  const auto again = withPimselHooks(edited, ours, error);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->dump(2), edited.dump(2)) << "equal hooks: nothing changes";

  // An older install path and a changed timeout: the pet's groups change where they stand.
  const std::string moved = "'/opt/pimsel/bin/pimsel' --hook";
  const auto movedOnce = withPimselHooks(edited, moved, error);
  ASSERT_TRUE(movedOnce);
  EXPECT_EQ(movedOnce->dump().find(ours), std::string::npos);
  Json touched = *movedOnce;
  // Both the path and the timeout now differ from a fresh install. The reinstall must set them
  // back in the same group, 30 to 5, for the dump to equal the edited settings.
  touched["hooks"]["Stop"][1]["hooks"][0]["timeout"] = 30;
  const auto updated = withPimselHooks(touched, ours, error);
  ASSERT_TRUE(updated);
  EXPECT_EQ(updated->dump(2), edited.dump(2));
}

// The first group mixes both owners and the second holds only the pet's hook. The mixed group
// keeps notify-send alone, and a single pet group follows it, so two groups remain, not three.
TEST(HookSettings, APetHookSharingAGroupWithTheUsersIsMovedBesideIt) {
  const Json settings = Json::parse(R"({"hooks": {"Stop": [
      {"hooks": [{"type": "command", "command": "'/old/pimsel' --hook"},
                 {"type": "command", "command": "notify-send done"}]},
      {"hooks": [{"type": "command", "command": "'/old/pimsel' --hook"}]}]}})");
  std::string error;
  const auto result = withPimselHooks(settings, ours, error);
  ASSERT_TRUE(result);
  const Json& stop = result->at("hooks").at("Stop");
  ASSERT_EQ(stop.size(), 2u);
  EXPECT_EQ(stop[0].at("hooks"),
            Json::parse(R"([{"type": "command", "command": "notify-send done"}])"));
  EXPECT_EQ(stop[1].at("hooks")[0].at("command"), ours);
  EXPECT_EQ(countOurs(*result), 10);
}

// A bare path, unlike the hook command above: the status-line functions add the quotes and the
// flag themselves.
const std::string program = "/usr/local/bin/pimsel";

TEST(StatusLineSettings, WrapsTheUsersCommandAndGivesTheEntryBackExactly) {
  struct Case {
    const char* name;
    const char* settings;
    const char* command;   // the pet's status-line command after the install
    const char* restored;  // the settings after the uninstall; null: as before the install
  };
  // A wrapped command becomes one single-quoted argument, and each quote inside it is written as
  // '\'' (close, escaped quote, reopen), so it's turns into it'\''s. In the last case the old
  // install's wrapper is peeled off first: the user's a' is wrapped once under the new path, not
  // nested, and comes back alone on uninstall.
  const Case cases[] = {
      {"none", R"({"model": "opus"})", "'/usr/local/bin/pimsel' --statusline", nullptr},
      {"the user's",
       R"({"statusLine": {"type": "command", "command": "status.sh", "padding": 0}, "z": 1})",
       "'/usr/local/bin/pimsel' --statusline 'status.sh'", nullptr},
      {"with quotes",
       R"({"statusLine": {"type": "command", "command": "echo \"it's $HOME\" | cut -c1-9"}})",
       R"('/usr/local/bin/pimsel' --statusline 'echo "it'\''s $HOME" | cut -c1-9')", nullptr},
      {"an older install's, chained",
       R"({"statusLine": {"type": "command", "command": "'/home/me/pimsel' --statusline 'a'\\'''"}})",
       R"('/usr/local/bin/pimsel' --statusline 'a'\''')",
       R"({"statusLine":{"type":"command","command":"a'"}})"},
  };
  for (const Case& c : cases) {
    const Json before = Json::parse(c.settings);
    std::string note;
    const Json installed = withPimselStatusLine(before, program, note);
    EXPECT_EQ(note, "") << c.name;
    EXPECT_EQ(installed.at("statusLine").at("command"), c.command) << c.name;
    EXPECT_EQ(installed.at("statusLine").at("type"), "command") << c.name;
    // A second install must recognise its own entry; wrapping it again would chain the pet to
    // itself.
    EXPECT_EQ(withPimselStatusLine(installed, program, note), installed) << c.name;
    EXPECT_EQ(withoutPimselStatusLine(installed).dump(),
              c.restored ? std::string(c.restored) : before.dump())
        << c.name;
  }
}

TEST(StatusLineSettings, LeavesAnEntryItCannotWrapAndSaysWhy) {
  // A null entry, a bare string, another type, a command that is a number, and a command with a
  // NUL, which no program argument can carry.
  for (const char* text : {R"({"statusLine": null})", R"({"statusLine": "status.sh"})",
                           R"({"statusLine": {"type": "static", "command": "x"}})",
                           R"({"statusLine": {"type": "command", "command": 7}})",
                           R"({"statusLine": {"type": "command", "command": "a\u0000b"}})"}) {
    const Json settings = Json::parse(text);
    std::string note;
    EXPECT_EQ(withPimselStatusLine(settings, program, note), settings) << text;
    EXPECT_FALSE(note.empty()) << text;
    // Uninstalling must not touch these either, since none of them holds a command the pet wrote.
    EXPECT_EQ(withoutPimselStatusLine(settings), settings) << text;
  }
}

TEST(StatusLineSettings, RecognisesOnlyCommandsItWrote) {
  EXPECT_EQ(parsePimselStatusLine("'/usr/bin/pimsel' --statusline")->chained, std::nullopt);
  EXPECT_EQ(parsePimselStatusLine("'/usr/bin/pimsel' --statusline 'a b'")->chained, "a b");
  EXPECT_EQ(parsePimselStatusLine(R"('/usr/bin/pimsel' --statusline 'a'\''')")->program,
            "/usr/bin/pimsel");
  // Each breaks one part of the form: unquoted program, unquoted argument, stray quote, second
  // argument, longer flag, other file name, relative path, other flag.
  for (const char* other :
       {"/usr/bin/pimsel --statusline", "'/usr/bin/pimsel' --statusline a",
        "'/usr/bin/pimsel' --statusline 'a'b'", "'/usr/bin/pimsel' --statusline 'a' 'b'",
        "'/usr/bin/pimsel' --statuslinex", "'/usr/bin/xpimsel' --statusline",
        "'bin/pimsel' --statusline", "'/usr/bin/pimsel' --hook"})
    EXPECT_FALSE(parsePimselStatusLine(other)) << other;
  EXPECT_FALSE(statusLineCommandFor("/o'brien/pimsel", std::nullopt));
  // The length is given because a view built from the bare literal would stop at the NUL and see
  // just "a".
  EXPECT_FALSE(statusLineCommandFor(program, std::string_view("a\0b", 3)));
}

}  // namespace
}  // namespace pimsel
