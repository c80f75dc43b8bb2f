/*
 * Appends stamped lines to a log file and checks what is left on disk, using the real file system
 * because modes, links, FIFOs and size limits are the kernel's doing. Each fixture test gets a
 * fresh root folder, and the log's own folders below it do not exist yet, so creating them is part
 * of what is tested. A failed write reports nothing to the caller, so the tests judge it by
 * reading the file afterwards. The format and path tests need no files, but the path test changes
 * the process environment and puts it back.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/Log.h"

namespace pimsel {
namespace {

namespace fs = std::filesystem;

// 2024-03-05 17:04:09 UTC
constexpr Instant march5 = 1709658249.0;

// A file that cannot be opened reads as an empty string, so a comparison with real text also shows
// that the file exists.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep test processes running side by side out of each other's
    // folders.
    m_root = fs::temp_directory_path() /
             ("pimsel-log-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_root);
    fs::create_directories(m_root);
    m_file = m_root / "state" / "pimsel" / "Pimsel.log";
  }
  void TearDown() override {
    // Emptying a folder needs write and search rights on it, so the owner's rights come back
    // first.
    fs::permissions(m_root, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(m_root);
  }
  fs::path m_root;
  fs::path m_file;
};

TEST(LogFormat, StampsUtcWithZeroOffsetAndKeepsTheMessageAsItIs) {
  EXPECT_EQ(formatLogEntry(march5, "started; Accessibility access: true"),
            "2024-03-05 17:04:09 +0000 started; Accessibility access: true\n");
  // The space after the offset stays even when there is no message.
  EXPECT_EQ(formatLogEntry(march5, ""), "2024-03-05 17:04:09 +0000 \n");
  EXPECT_EQ(formatLogEntry(march5, "first\nsecond"), "2024-03-05 17:04:09 +0000 first\nsecond\n");
  // Fractions are cut, not rounded: 9.999 seconds still prints as 09.
  EXPECT_EQ(formatLogEntry(march5 + 0.999, "x"), "2024-03-05 17:04:09 +0000 x\n");
}

TEST_F(LogTest, FirstEntryCreatesAPrivateFileAndFolderAndLaterEntriesAppend) {
  appendLogEntry(m_file, march5, "one");
  EXPECT_EQ(readFile(m_file), "2024-03-05 17:04:09 +0000 one\n");
  struct stat info {};
  ASSERT_EQ(::stat(m_file.c_str(), &info), 0);
  // The mask drops the file-type bits that stat returns in the same field.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(m_file.parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  appendLogEntry(m_file, march5 + 1, "two\nlines");
  EXPECT_EQ(readFile(m_file),
            "2024-03-05 17:04:09 +0000 one\n2024-03-05 17:04:10 +0000 two\nlines\n");
  // No temporary file is left beside the log.
  EXPECT_EQ(std::distance(fs::directory_iterator(m_file.parent_path()), fs::directory_iterator()),
            1);
}

TEST_F(LogTest, ALogThatCannotBeOpenedForWritingIsLeftUntouched) {
  // A folder in the log's place cannot be opened for writing, even by root.
  fs::create_directories(m_file);
  appendLogEntry(m_file, march5, "dropped");
  EXPECT_TRUE(fs::is_directory(m_file));
  EXPECT_TRUE(fs::is_empty(m_file));
  // Frees the name for the regular file of the second half; the parent folder stays.
  fs::remove(m_file);

  std::ofstream(m_file) << "kept\n";
  fs::permissions(m_file, fs::perms::owner_read);
  if (::access(m_file.c_str(), W_OK) == 0) return;  // root ignores mode bits
  appendLogEntry(m_file, march5, "dropped");
  EXPECT_EQ(readFile(m_file), "kept\n");
}

TEST_F(LogTest, NeverWritesThroughALinkOrIntoAFifo) {
  fs::create_directories(m_file.parent_path());
  const fs::path target = m_root / "elsewhere";
  std::ofstream(target) << "victim\n";
  fs::create_symlink(target, m_file);
  appendLogEntry(m_file, march5, "dropped");
  EXPECT_EQ(readFile(target), "victim\n");

  // Removes the link itself, not its target, so the FIFO can take the name.
  fs::remove(m_file);
  ASSERT_EQ(::mkfifo(m_file.c_str(), 0600), 0);
  appendLogEntry(m_file, march5, "dropped");  // must return, not block on a reader
  EXPECT_TRUE(fs::is_fifo(m_file));
}

TEST_F(LogTest, ADiskThatFillsUpMidLineLeavesNoTornLine) {
  appendLogEntry(m_file, march5, "one");
  const auto before = fs::file_size(m_file);
  // A file size limit makes the kernel write part of the line and then refuse, as a full
  // disk does; the signal it sends for that is ignored like any process may.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // The default action of this signal would end the test process.
  const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // The first entry is 30 bytes, so the limit is 40 and only the first ten bytes of the next line,
  // its date, would fit. Only the soft limit is lowered, because an unprivileged process could not
  // raise the hard one again.
  small.rlim_cur = before + 10;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  appendLogEntry(m_file, march5 + 1, "a line too long for what is left of the disk");
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, savedSignal);
  // The ten bytes that did fit must be taken back, or the next entry would continue on a broken
  // line.
  EXPECT_EQ(readFile(m_file), "2024-03-05 17:04:09 +0000 one\n");

  appendLogEntry(m_file, march5 + 2, "two");
  EXPECT_EQ(readFile(m_file), "2024-03-05 17:04:09 +0000 one\n2024-03-05 17:04:11 +0000 two\n");
}

TEST_F(LogTest, AFolderThatCannotBeMadeLosesTheEntryQuietly) {
  // A regular file in the path makes creating the folders below it fail.
  std::ofstream(m_root / "state") << "a file where the folder should be\n";
  appendLogEntry(m_file, march5, "lost");
  EXPECT_FALSE(fs::exists(m_file));
  // An empty path is what logFilePath returns when neither variable is set.
  appendLogEntry({}, march5, "no home at all");
}

TEST(LogPath, FollowsXdgStateHomeElseHome) {
  const char* savedState = std::getenv("XDG_STATE_HOME");
  const char* savedHome = std::getenv("HOME");
  // Copied before the first setenv, which may invalidate the pointers getenv returned. Afterwards
  // the pointers only tell whether a variable was set at all.
  const std::string state = savedState ? savedState : "";
  const std::string home = savedHome ? savedHome : "";

  ::setenv("XDG_STATE_HOME", "/tmp/xdg-state", 1);
  EXPECT_EQ(logFilePath(), fs::path("/tmp/xdg-state/pimsel/Pimsel.log"));
  ::setenv("XDG_STATE_HOME", "relative/ignored", 1);
  ::setenv("HOME", "/home/someone", 1);
  // A relative state folder is skipped in favour of the one under HOME.
  EXPECT_EQ(logFilePath(), fs::path("/home/someone/.local/state/pimsel/Pimsel.log"));
  ::unsetenv("XDG_STATE_HOME");
  ::unsetenv("HOME");
  EXPECT_EQ(logFilePath(), fs::path());

  savedState ? ::setenv("XDG_STATE_HOME", state.c_str(), 1) : ::unsetenv("XDG_STATE_HOME");
  savedHome ? ::setenv("HOME", home.c_str(), 1) : ::unsetenv("HOME");
}

}  // namespace
}  // namespace pimsel
