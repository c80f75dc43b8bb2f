/*
 * Checks how a settings file is read, judged fit for replacement and parsed. The fixture tests put
 * real files, links and special nodes into a temporary home, pass the path to `readSettingsFile`
 * and check the state, problem, text, target or mode it returns. That result then goes to
 * `settingsReplaceProblem`, which answers `nullopt` when nothing stands against replacing the
 * file. The parser test works on strings alone, so it needs no fixture.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "app/SettingsFile.h"
#include "sense/UntrustedFile.h"
#include "tests/unit/sense/TemporaryHome.h"

namespace pimsel {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryHome;

class SettingsFileTest : public ::testing::Test {
 protected:
  TemporaryHome home;
  // Built from `home`, so it must stay declared after it: members are initialised in declaration
  // order.
  fs::path settings = home.claude() / "settings.json";
};

// Every way the file can be unfit to read: each is refused with what it is, without blocking.
TEST_F(SettingsFileTest, RefusesWhatIsNoReadableRegularFileAndSaysWhatItIs) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    const char* problem;
  };
  const Case cases[] = {
      {"folder", [](const fs::path& p) { fs::create_directories(p); }, "is a folder"},
      {"FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "is a FIFO"},
      {"link to a device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
       "is a device"},
      {"dangling link", [](const fs::path& p) { fs::create_symlink(p.string() + ".gone", p); },
       "is a link to a file that does not exist"},
      {"huge",
       [this](const fs::path& p) {
         // The wrapper adds 9 bytes to a value that already fills the limit, so the file is valid
         // JSON and only its size can be the reason for refusal.
         home.write(p, "{\"x\": \"" + std::string(untrustedFileLimit, 'x') + "\"}");
       },
       "is larger than 4 MiB"},
  };
  for (const Case& c : cases) {
    // Each case needs the path free: `mkfifo` and `create_symlink` fail when something from the
    // case before is still there.
    fs::remove_all(home.claude());
    fs::create_directories(home.claude());
    c.make(settings);
    const SettingsFile file = readSettingsFile(settings);
    EXPECT_EQ(file.state, SettingsFile::State::refused) << c.name;
    EXPECT_TRUE(file.problem.starts_with(c.problem)) << c.name << ": " << file.problem;
  }
}

TEST_F(SettingsFileTest, RefusesAnUnreadableFileAsUnreadable) {
  home.write(settings, "{}");
  fs::permissions(settings, fs::perms::none);
  // Mode bits do not hold back root, so the refusal can only be tested where the process really
  // lacks read access.
  if (::access(settings.c_str(), R_OK) == 0) GTEST_SKIP() << "root reads any file";
  const SettingsFile file = readSettingsFile(settings);
  EXPECT_EQ(file.state, SettingsFile::State::refused);
  EXPECT_EQ(file.problem, "cannot be read: permission denied");
}

TEST_F(SettingsFileTest, FollowsALinkIntoADotfilesFolderToItsRegularFile) {
  const fs::path real = home.write("dotfiles/claude/settings.json", R"({"model": "opus"})");
  fs::create_directories(home.claude());
  // A relative target is resolved from the folder holding the link, not from the working
  // directory.
  fs::create_symlink("../dotfiles/claude/settings.json", settings);
  const SettingsFile file = readSettingsFile(settings);
  ASSERT_EQ(file.state, SettingsFile::State::read) << file.problem;
  EXPECT_EQ(file.text, R"({"model": "opus"})");
  EXPECT_EQ(file.target, fs::canonical(real));
  EXPECT_EQ(settingsReplaceProblem(file), std::nullopt);

  // A plain absent name is `missing`, unlike the dangling link above, which is `refused`.
  EXPECT_EQ(readSettingsFile(home.claude() / "missing.json").state, SettingsFile::State::missing);
}

TEST_F(SettingsFileTest, ARegularFileIsReplacedOnlyWhenWritableAndWithOneName) {
  home.write(settings, "{}");
  fs::permissions(settings, fs::perms::owner_read | fs::perms::group_read);
  EXPECT_EQ(settingsReplaceProblem(readSettingsFile(settings)), "is read-only");

  fs::permissions(settings, fs::perms::owner_read | fs::perms::owner_write);
  const SettingsFile single = readSettingsFile(settings);
  // Permission bits alone, without the file type bits that `st_mode` also carries.
  EXPECT_EQ(single.mode, 0600u);
  EXPECT_EQ(settingsReplaceProblem(single), std::nullopt);

  fs::create_hard_link(settings, home.root() / "other-name.json");
  EXPECT_EQ(settingsReplaceProblem(readSettingsFile(settings)),
            "has 2 names (hard links), and writing it would split them");
}

TEST(SettingsText, KeepsKeyOrderAndRefusesDeepBrokenOrRepeatedDocuments) {
  std::string problem;
  const auto settings = parseSettingsText(R"({"z": 1, "a": {"b": [1, {"c": 2}]}})", problem);
  ASSERT_TRUE(settings) << problem;
  // "z" stays ahead of "a", so the keys are not sorted on the way through.
  EXPECT_EQ(settings->dump(), R"({"z":1,"a":{"b":[1,{"c":2}]}})");

  struct Case {
    std::string text;
    const char* problem;
  };
  // In the second case the object counts as a level too: 1 + 65 arrays makes 66, over the limit of
  // 64. The last case holds a JSON escape, so the decoded key contains a control character, which
  // the message must show escaped again.
  const Case cases[] = {
      {std::string(80000, '[') + std::string(80000, ']'), "nests deeper than 64 levels"},
      {"{\"a\":" + std::string(65, '[') + std::string(65, ']') + "}",
       "nests deeper than 64 levels"},
      {R"({"model": "opus",)", "is not valid JSON"},
      {"{\"model\": \"\xff\"}", "is not valid JSON"},
      {R"({"model": "opus", "model": "sonnet"})",
       R"(repeats the key "model" in one object, and only one of its values would be kept)"},
      {R"({"hooks": {"Stop": [{"hooks": [{"command": "a", "command": "b"}]}]}})",
       R"(repeats the key "command" in one object, and only one of its values would be kept)"},
      {"{\"a\\u001b\": 1, \"a\\u001b\": 2}",
       R"(repeats the key "a\u001b" in one object, and only one of its values would be kept)"},
  };
  for (const Case& c : cases) {
    // Cleared so that a message left by the case before cannot satisfy the comparison.
    problem.clear();
    EXPECT_FALSE(parseSettingsText(c.text, problem)) << c.text.substr(0, 40);
    EXPECT_EQ(problem, c.problem) << c.text.substr(0, 40);
  }
  // The same key in different objects is no repetition.
  EXPECT_TRUE(
      parseSettingsText(R"({"a": {"x": 1}, "b": {"x": 2}, "c": [{"x": 3}, {"x": 4}]})", problem));
}

}  // namespace
}  // namespace pimsel
