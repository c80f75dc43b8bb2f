/*
 * Checks the text of the autostart entry: how a program path is written after Exec, which paths
 * are refused, and what sets a running entry apart from a hidden one.
 */
#include <gtest/gtest.h>

#include "app/AutostartEntry.h"

namespace pimsel {
namespace {

struct ExecCase {
  const char* program;
  // Empty when the path must be refused: one that is relative or empty, or that holds a newline or
  // a tab. A newline would start a further key line in the file.
  std::optional<std::string> argument;  // as written in the file
};

TEST(AutostartEntry, ExecArgumentQuotesWhatTheFormatReserves) {
  const ExecCase cases[] = {
      {"/usr/bin/pimsel", "/usr/bin/pimsel"},
      {"/home/ann/.local/bin/pimsel", "/home/ann/.local/bin/pimsel"},
      {"/home/ann/my pets/pimsel", "\"/home/ann/my pets/pimsel\""},
      {"/opt/it's/pimsel", "\"/opt/it's/pimsel\""},
      // Quote, backquote and dollar take a backslash inside quotes, which the string value
      // writes doubled; a backslash becomes two, written as four.
      {"/a\"b/pimsel", R"("/a\\"b/pimsel")"},
      {"/a$HOME`x`/pimsel", R"("/a\\$HOME\\`x\\`/pimsel")"},
      {"/a\\b/pimsel", R"("/a\\\\b/pimsel")"},
      {"/100%/pimsel", "/100%%/pimsel"},
      {"/tmp/ü/pimsel", "/tmp/ü/pimsel"},
      {"pimsel", std::nullopt},
      {"", std::nullopt},
      {"/tmp/a\nExec=evil", std::nullopt},
      {"/tmp/a\tb", std::nullopt},
  };
  for (const ExecCase& c : cases)
    EXPECT_EQ(desktopExecArgument(c.program), c.argument) << c.program;
}

TEST(AutostartEntry, EntryRunsTheProgramAndHiddenEntryDoesNot) {
  const std::optional<std::string> entry = autostartEntryFor("/home/ann/my pets/pimsel");
  ASSERT_TRUE(entry);
  // Searching backwards from position 0 can match only at the start, so this tests the prefix.
  EXPECT_EQ(entry->rfind("[Desktop Entry]\n", 0), 0u);
  EXPECT_NE(entry->find("\nExec=\"/home/ann/my pets/pimsel\"\n"), std::string::npos) << *entry;
  EXPECT_EQ(entry->find("Hidden"), std::string::npos);
  EXPECT_EQ(entry->find("X-systemd-skip"), std::string::npos);
  EXPECT_FALSE(autostartEntryFor("relative/pimsel"));
  EXPECT_NE(hiddenAutostartEntry().find("\nHidden=true\n"), std::string::npos);
}

}  // namespace
}  // namespace pimsel
