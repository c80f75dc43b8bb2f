/*
 * Checks what the file writers do when a symbolic link or an earlier file already sits at the
 * path. Each test works in a temporary home whose .bashrc must stay unchanged, then looks at
 * links, permission bits, contents and the number of entries left in the folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "sense/AtomicFile.h"
#include "tests/unit/sense/TemporaryHome.h"

namespace pimsel {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryHome;

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// lstat() describes a link itself and not its target, so a link left in place would fail the
// S_ISREG check.
mode_t modeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0);
  return info.st_mode;
}

class AtomicFileTest : public ::testing::Test {
 protected:
  // Declared first because bashrc and own are initialised from it.
  TemporaryHome home;
  fs::path bashrc = home.write(".bashrc", "export PATH=$HOME/bin:$PATH\n");
  fs::path own = home.claude() / "pimsel-limits.json";
  std::string error;
  void SetUp() override { fs::create_directories(home.claude()); }
};

TEST_F(AtomicFileTest, APlantedLinkAtOneOfThePetsFilesIsReplacedNotFollowed) {
  for (const fs::path& target : {bashrc, home.root() / "missing-target"}) {
    // On the second pass this removes the file written by the first, as create_symlink() fails on
    // an existing path.
    fs::remove(own);
    fs::create_symlink(target, own);
    ASSERT_TRUE(writeFileAtomically(own, "{}\n", 0600, LinkAtPath::replace, error)) << error;
    EXPECT_TRUE(S_ISREG(modeOf(own)));
    EXPECT_EQ(modeOf(own) & 07777, 0600u);
    EXPECT_EQ(contents(own), "{}\n");
  }
  EXPECT_EQ(contents(bashrc), "export PATH=$HOME/bin:$PATH\n");
  EXPECT_FALSE(fs::exists(home.root() / "missing-target"));
  // Nothing but the file itself is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(home.claude()), fs::directory_iterator()), 1);
}

TEST_F(AtomicFileTest, TheUsersOwnLinkIsFollowedWhenAsked) {
  const fs::path real = home.write("dotfiles/settings.json", "old");
  const fs::path link = home.claude() / "settings.json";
  fs::create_symlink(real, link);
  ASSERT_TRUE(writeFileAtomically(link, "new", 0640, LinkAtPath::follow, error)) << error;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(contents(real), "new");
  EXPECT_EQ(modeOf(real) & 07777, 0640u);
}

TEST_F(AtomicFileTest, CreateOnceNeverReplacesWhatIsThere) {
  const fs::path backup = home.claude() / "settings.json.pimsel-backup";
  EXPECT_EQ(createFileOnce(backup, "first", 0600, error), CreateResult::created);
  EXPECT_EQ(createFileOnce(backup, "second", 0600, error), CreateResult::existed);
  EXPECT_EQ(contents(backup), "first");
  EXPECT_EQ(modeOf(backup) & 07777, 0600u);

  fs::remove(backup);
  fs::create_symlink(bashrc, backup);
  // A link takes the name just as a file does, so nothing is written through it into .bashrc.
  EXPECT_EQ(createFileOnce(backup, "third", 0600, error), CreateResult::existed);
  EXPECT_EQ(contents(bashrc), "export PATH=$HOME/bin:$PATH\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(home.claude()), fs::directory_iterator()), 1);

  // A missing parent folder gives failed and a message, unlike existed, which means the name is
  // taken.
  EXPECT_EQ(createFileOnce(home.root() / "no" / "folder", "x", 0600, error), CreateResult::failed);
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace pimsel
