#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "sense/BirthdaySources.h"
#include "tests/unit/sense/TemporaryHome.h"

namespace pimsel {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryHome;

class BirthdaySourcesTest : public ::testing::Test {
 protected:
  // "date in source", or "none".
  std::string found() const {
    const auto birthday = findBirthday(home.claude());
    if (!birthday) return "none";
    return std::to_string(birthday->date.month) + "/" + std::to_string(birthday->date.day) +
           " in " + birthday->source;
  }
  void memory(const std::string& project, const std::string& file, const std::string& text) {
    home.write(fs::path(".claude/projects") / project / "memory" / file, text);
  }

  TemporaryHome home;
};

TEST(BirthdayKeywords, AnyCaseOfTheThreeKeywordsCounts) {
  for (const char* line : {"My BIRTHDAY", "born in Paris", "Date Of Birth: x", "stubborn"}) {
    EXPECT_TRUE(mentionsBirthday(line)) << line;
  }
  for (const char* line : {"birth date 4/7", "anniversary July 14", "b-day", ""}) {
    EXPECT_FALSE(mentionsBirthday(line)) << line;
  }
}

TEST_F(BirthdaySourcesTest, TheBirthdayFileWinsOverTheMemoryNotes) {
  home.write(".claude/CLAUDE.md", "My birthday is Dec 1\n");
  memory("p", "notes.md", "born 3/3\n");
  EXPECT_EQ(found(), "12/1 in Claude memory");
  home.write(".claude/pimsel-birthday.txt", "1990-07-14\n");
  EXPECT_EQ(found(), "7/14 in pimsel-birthday.txt");
}

TEST_F(BirthdaySourcesTest, ABirthdayFileWhoseFirstFormFailsGivesNothingAndTheSearchGoesOn) {
  home.write(".claude/pimsel-birthday.txt", "2024-13-05, that is July 14");
  EXPECT_EQ(found(), "none");
  home.write(".claude/CLAUDE.md", "birthday: 4/7");
  EXPECT_EQ(found(), "4/7 in Claude memory");
}

TEST_F(BirthdaySourcesTest, MemoryNotesCountOnlyDatedLinesWithAKeyword) {
  home.write(".claude/CLAUDE.md",
             "Team offsite on July 3\n"
             "\n"
             "My BIRTHDAY is a secret\n"  // keyword, no date: passed over
             "Born on March 3rd\n"
             "date of birth: 1990-01-02\n");
  EXPECT_EQ(found(), "3/3 in Claude memory");
  home.write(".claude/CLAUDE.md", "Meeting on 4/7\nbirthday party planning\n");
  EXPECT_EQ(found(), "none");
}

TEST_F(BirthdaySourcesTest, ProjectNotesAreReadAfterClaudeMdInNameOrder) {
  memory("b-project", "a.md", "My birthday is the 21st of December\n");
  memory("a-project", "notes.txt", "birthday: 1/1\n");  // not a notes file
  memory("a-project", "NOTES.MD", "birthday: 1/2\n");   // the ending is case-sensitive
  memory("a-project", "z.md", "nothing here\n");
  home.write(".claude/projects/a-project/other/x.md", "birthday: 1/3\n");  // not memory
  EXPECT_EQ(found(), "12/21 in Claude memory");
  memory("a-project", "b.md", "birthday: 2/2\n");
  EXPECT_EQ(found(), "2/2 in Claude memory");
  home.write(".claude/CLAUDE.md", "birthday: 5/5\n");
  EXPECT_EQ(found(), "5/5 in Claude memory");
}

TEST_F(BirthdaySourcesTest, HostileFilesAndFoldersAreSkippedQuietly) {
  const fs::path projects = home.claude() / "projects";
  fs::create_directories(projects / "a" / "memory");
  // Links to folders are never followed: a loop and a linked project.
  fs::create_directory_symlink(projects, projects / "a" / "memory" / "loop.md");
  fs::create_directory_symlink(projects, projects / "loop");
  const fs::path elsewhere = home.write("elsewhere/memory/x.md", "birthday: 9/9\n");
  fs::create_directory_symlink(elsewhere.parent_path().parent_path(), projects / "linked");
  // A FIFO, a folder, a file too large and a project that is a file.
  ASSERT_EQ(::mkfifo((projects / "a" / "memory" / "fifo.md").c_str(), 0600), 0);
  fs::create_directories(projects / "a" / "memory" / "folder.md");
  memory("a", "huge.md", "birthday: 8/8\n" + std::string(5 << 20, 'x'));
  home.write(".claude/projects/file", "birthday: 7/7\n");
  home.write(".claude/CLAUDE.md", std::string(100000, '{') + std::string("\n\x89PNG\0\xFF\n", 8));
  EXPECT_EQ(found(), "none");

  // Binary junk is no text, whatever dates it happens to spell; the next note still reads.
  home.write(".claude/pimsel-birthday.txt", "\x89PNG\r\n\x1A\n\xFF\xFE 7/14 \x00\x01");
  memory("b", "junk.md", "\xFF\xFE birthday \xC0 1990-06-15 \xED\xA0\x80\n");
  EXPECT_EQ(found(), "none");
  memory("b", "notes.md", "born 1990-06-15\n");
  EXPECT_EQ(found(), "6/15 in Claude memory");
}

// Notes kept in a dotfiles folder and linked into place are read; a link to anything that
// is not a regular file is refused without waiting on it.
TEST_F(BirthdaySourcesTest, LinkedNotesAreReadAndLinksToAnythingElseAreRefused) {
  const fs::path memoryFolder = home.claude() / "projects" / "p" / "memory";
  fs::create_directories(memoryFolder);
  ASSERT_EQ(::mkfifo((home.root() / "dotfiles-fifo").c_str(), 0600), 0);
  fs::create_symlink(home.root() / "dotfiles-fifo", home.claude() / "CLAUDE.md");
  fs::create_symlink(home.root() / "dotfiles" / "gone.md", memoryFolder / "a.md");
  EXPECT_EQ(found(), "none");

  const fs::path note = home.write("dotfiles/memory.md", "born on 9/9\n");
  fs::create_symlink("../../../../dotfiles/memory.md", memoryFolder / "b.md");
  EXPECT_EQ(found(), "9/9 in Claude memory");
  home.write("dotfiles/CLAUDE.md", "My birthday is Dec 1\n");
  fs::remove(home.claude() / "CLAUDE.md");
  fs::create_symlink(home.root() / "dotfiles" / "CLAUDE.md", home.claude() / "CLAUDE.md");
  EXPECT_EQ(found(), "12/1 in Claude memory");
  fs::create_symlink(note, home.claude() / "pimsel-birthday.txt");
  EXPECT_EQ(found(), "9/9 in pimsel-birthday.txt");
}

// One search reads a bounded number of bytes: notes that do not fit in what is left are
// skipped like unreadable ones, and later notes that fit are still read.
TEST_F(BirthdaySourcesTest, NotesPastTheByteBudgetAreSkipped) {
  const std::string claudeNote = std::string(600, 'x') + "\nborn 1/2\n";
  const std::string bigNote = std::string(500, 'y') + "\n";  // no birthday: read in vain
  const std::string smallNote = "born 5/6\n";
  home.write(".claude/CLAUDE.md", claudeNote);
  memory("a", "big.md", bigNote);
  memory("b", "small.md", smallNote);
  const auto within = [&](std::size_t budget) {
    const auto birthday = findBirthday(home.claude(), budget);
    return birthday
               ? std::to_string(birthday->date.month) + "/" + std::to_string(birthday->date.day)
               : "none";
  };
  EXPECT_EQ(within(claudeNote.size()), "1/2") << "a note that just fits is read";
  EXPECT_EQ(within(claudeNote.size() - 1), "5/6") << "CLAUDE.md does not fit; both notes do";
  EXPECT_EQ(within(bigNote.size() + smallNote.size()), "5/6");
  EXPECT_EQ(within(bigNote.size() + smallNote.size() - 1), "none")
      << "the big note spent what the small one needed";
  EXPECT_EQ(within(smallNote.size()), "5/6") << "the big note is skipped, the small one fits";
  EXPECT_EQ(birthdaySearchByteBudget, 16u * 1024 * 1024);
}

}  // namespace
}  // namespace pimsel
