#include <gtest/gtest.h>

#include <cstdlib>

#include "sense/UserFolders.h"
#include "tests/unit/sense/TemporaryHome.h"

namespace pimsel {
namespace {

using testing::TemporaryHome;

TEST(UserFolders, FollowTheEnvironmentAndTheXdgRule) {
  const TemporaryHome home;  // puts HOME and XDG_CONFIG_HOME back afterwards
  ::setenv("HOME", "/home/ada", 1);
  ::setenv("XDG_CONFIG_HOME", "/etc/ada", 1);
  EXPECT_EQ(claudeFolder(), "/home/ada/.claude");
  EXPECT_EQ(desktopAssistantFolder(), "/etc/ada/Claude");
  EXPECT_EQ(fileIn(claudeFolder(), "pimsel-limits.json"), "/home/ada/.claude/pimsel-limits.json");

  ::setenv("XDG_CONFIG_HOME", "relative", 1);
  EXPECT_EQ(desktopAssistantFolder(), "/home/ada/.config/Claude");
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(desktopAssistantFolder(), "/home/ada/.config/Claude");

  // Without a usable home nothing is read, and never from the working folder.
  ::setenv("HOME", "ada", 1);
  EXPECT_EQ(claudeFolder(), "");
  EXPECT_EQ(desktopAssistantFolder(), "");
  EXPECT_EQ(fileIn(claudeFolder(), "pimsel-limits.json"), "");
  ::unsetenv("HOME");
  EXPECT_EQ(homeFolder(), "");
}

}  // namespace
}  // namespace pimsel
