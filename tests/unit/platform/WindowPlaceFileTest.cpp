/*
 * Checks that the window's place survives a write and a read on a real file system, and that odd
 * things found at its path do no harm. Each test gets its own temporary folder, in which the
 * file's parent folders do not exist yet: the writer has to make them, or the test does so first
 * to plant something there.
 */
#include "platform/linux/WindowPlaceFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace pimsel {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// lstat looks at a link itself and does not follow it, so a link left at the path would not pass
// for a regular file.
mode_t modeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode;
}

class WindowPlaceFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "pimsel-place-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_root = pattern;
    m_file = m_root / "state" / "pimsel" / "window-place";
  }
  void TearDown() override { fs::remove_all(m_root); }

  fs::path m_root;
  fs::path m_file;
  // The negative y makes sure that the sign survives the file.
  const RememberedPlace m_place{"DP-1", 12, -3};
};

TEST_F(WindowPlaceFileTest, WritesAPrivateFileInPrivateFoldersAndReadsItBack) {
  EXPECT_EQ(readRememberedPlace(m_file), std::nullopt);
  const mode_t savedMask = ::umask(0);  // the modes must not depend on the caller's umask
  std::string error;
  // The result is kept and checked later, because a failed ASSERT returns at once and would leave
  // the whole process with a umask of 0.
  const bool written = writeRememberedPlace(m_file, m_place, error);
  ::umask(savedMask);
  ASSERT_TRUE(written) << error;
  // The mask drops the file type and keeps the permission bits with setuid, setgid and sticky.
  EXPECT_EQ(modeOf(m_file) & 07777, 0600u);
  EXPECT_EQ(modeOf(m_file.parent_path()) & 07777, 0700u);
  EXPECT_EQ(modeOf(m_file.parent_path().parent_path()) & 07777, 0700u);
  EXPECT_EQ(readRememberedPlace(m_file), m_place);

  // The second write finds a file already there and must replace it.
  const RememberedPlace moved{"DP-1", 40, 50};
  ASSERT_TRUE(writeRememberedPlace(m_file, moved, error)) << error;
  EXPECT_EQ(readRememberedPlace(m_file), moved);
  // Nothing is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(m_file.parent_path()), {}), 1);
}

// Another user who could plant a link in the folder must not get us to write through it.
TEST_F(WindowPlaceFileTest, APlantedLinkIsReplacedNotFollowed) {
  fs::create_directories(m_file.parent_path());
  const fs::path victim = m_root / "victim";
  std::ofstream(victim) << "precious\n";
  fs::create_symlink(victim, m_file);
  EXPECT_EQ(readRememberedPlace(m_file), std::nullopt);

  std::string error;
  ASSERT_TRUE(writeRememberedPlace(m_file, m_place, error)) << error;
  // The victim unchanged and a regular file at the path together show that the link itself was
  // replaced.
  EXPECT_EQ(contents(victim), "precious\n");
  EXPECT_TRUE(S_ISREG(modeOf(m_file)));
  EXPECT_EQ(readRememberedPlace(m_file), m_place);
}

TEST_F(WindowPlaceFileTest, WhatIsNoPlaceFileReadsAsNothing) {
  fs::create_directories(m_file.parent_path());
  // A FIFO nobody writes to must not hold the pet up.
  ASSERT_EQ(::mkfifo(m_file.c_str(), 0600), 0);
  // A plain blocking open of a FIFO waits for a writer, so a reader that did so would hang this
  // test rather than fail it.
  EXPECT_EQ(readRememberedPlace(m_file), std::nullopt);
  fs::remove(m_file);

  fs::create_directory(m_file);
  EXPECT_EQ(readRememberedPlace(m_file), std::nullopt);
  std::string error;
  // A folder at the path cannot be replaced by a file, and the message must name the path.
  EXPECT_FALSE(writeRememberedPlace(m_file, m_place, error));
  EXPECT_NE(error.find(m_file.string()), std::string::npos) << error;
  // This removes only an empty folder, so it would throw if the failed write had left something
  // inside.
  fs::remove(m_file);

  // A well-formed start followed by a flood.
  std::ofstream(m_file) << "monitor DP-1\nx 1\ny 2\n" << std::string(1 << 20, '\n');
  EXPECT_EQ(readRememberedPlace(m_file), std::nullopt);
}

TEST_F(WindowPlaceFileTest, AFolderThatCannotBeMadeIsAnError) {
  // A plain file named "state" blocks the folder even when the tests run as root, which withdrawn
  // permissions would not.
  std::ofstream(m_root / "state") << "a file where the folder should be";
  std::string error;
  EXPECT_FALSE(writeRememberedPlace(m_file, m_place, error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace pimsel
