#include "platform/linux/PackageLocks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace pimsel {
namespace {

const std::vector<LockedFileId> dpkgLock = {{0xfe, 0x00, 10954012}};

TEST(PackageLocks, FindsAHeldLockOnTheFileByDeviceAndInode) {
  struct Case {
    const char* what;
    const char* table;
    bool held;
  };
  const Case cases[] = {
      {"an fcntl lock as dpkg takes it", "1: POSIX  ADVISORY  WRITE 4242 fe:00:10954012 0 EOF\n",
       true},
      {"among other locks, without a final newline",
       "1: FLOCK  ADVISORY  WRITE 17 00:19:1 0 EOF\n"
       "2: OFDLCK ADVISORY  READ  -1 fe:00:10954012 0 EOF",
       true},
      {"a request still waiting is no held lock",
       "1: -> POSIX  ADVISORY  WRITE 4243 fe:00:10954012 0 EOF\n", false},
      {"the same inode on another device", "1: POSIX  ADVISORY  WRITE 4242 fe:01:10954012 0 EOF\n",
       false},
      {"another inode on the same device", "1: POSIX  ADVISORY  WRITE 4242 fe:00:10954013 0 EOF\n",
       false},
      {"an empty table", "", false},
      {"lines that are cut or garbled",
       "1: POSIX\nxx\n2: POSIX ADVISORY WRITE 1 fe:zz:1 0 EOF\n:", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(lockTableHolds(c.table, dpkgLock), c.held) << c.what;
}

TEST(PackageLocks, HoldsNothingWithoutLockFiles) {
  EXPECT_FALSE(lockTableHolds("1: POSIX  ADVISORY  WRITE 4242 fe:00:10954012 0 EOF\n", {}));
}

namespace fs = std::filesystem;

// A lock file in a folder of its own and a stand-in for the kernel's lock table elsewhere.
class WatchedLockFile : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "pimsel-locks-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root = pattern;
    fs::create_directory(root / "dpkg");
    lockFile = root / "dpkg" / "lock-frontend";
    table = root / "locks";
    touch(lockFile);
    setTable("");
  }
  void TearDown() override { fs::remove_all(root); }

  static void touch(const fs::path& file) { std::ofstream(file).flush(); }
  void setTable(const std::string& text) { std::ofstream(table) << text; }
  // The table line of a lock held on the lock file as it is now.
  std::string heldLine() const {
    struct stat status {};
    EXPECT_EQ(::stat(lockFile.c_str(), &status), 0);
    char line[128];
    std::snprintf(line, sizeof line, "1: POSIX  ADVISORY  WRITE 4242 %02x:%02x:%llu 0 EOF\n",
                  ::major(status.st_dev), ::minor(status.st_dev),
                  static_cast<unsigned long long>(status.st_ino));
    return line;
  }

  fs::path root, lockFile, table;
};

// The table may say "held" without an open only here: that is how the test sees whether the
// table was read at all.
TEST_F(WatchedLockFile, TheTableIsReadOnlyAfterALockFileIsOpenedOrWhileALockIsHeld) {
  PackageLocks locks({lockFile}, table);
  EXPECT_FALSE(locks.anyHeld());
  setTable(heldLine());
  EXPECT_FALSE(locks.anyHeld()) << "read again though nobody opened a lock file";

  std::ifstream(lockFile).close();
  EXPECT_TRUE(locks.anyHeld()) << "an open of the lock file must lead to the table";
  EXPECT_TRUE(locks.anyHeld()) << "a held lock is looked at on every reading";
  setTable("");
  EXPECT_FALSE(locks.anyHeld()) << "the release must be seen";
  setTable(heldLine());
  EXPECT_FALSE(locks.anyHeld());

  touch(root / "dpkg" / "status");
  EXPECT_FALSE(locks.anyHeld()) << "another file of the folder opened";

  fs::remove(lockFile);
  touch(lockFile);  // made anew, as a package manager may
  setTable(heldLine());
  EXPECT_TRUE(locks.anyHeld());
}

TEST_F(WatchedLockFile, AFolderThatAppearsLaterIsWatchedFromThen) {
  // Two levels missing, made one after the other, as a package manager's install may.
  const fs::path later = root / "sysimage" / "rpm" / ".rpm.lock";
  PackageLocks locks({later}, table);
  EXPECT_FALSE(locks.anyHeld());
  fs::create_directory(later.parent_path().parent_path());
  EXPECT_FALSE(locks.anyHeld());
  fs::create_directory(later.parent_path());
  EXPECT_FALSE(locks.anyHeld());  // the folder is watched now; no lock file yet
  lockFile = later;
  touch(lockFile);
  setTable(heldLine());
  EXPECT_TRUE(locks.anyHeld());
}

}  // namespace
}  // namespace pimsel
