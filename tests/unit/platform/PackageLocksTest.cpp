#include "platform/linux/PackageLocks.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace pimsel
