/*
 * Checks that bytes from outside reach the program only in a form it can handle. Text is tested
 * twice, once for repair and once for plain refusal of ill-formed UTF-8. The file tests then build
 * real files, links, FIFOs and folders below a temporary home and hand their paths to the readers,
 * which answer with the content or with nullopt. The folder tests add a listing whose cost is
 * charged to a budget the caller owns.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "sense/UntrustedFile.h"
#include "sense/UntrustedFolder.h"
#include "sense/Utf8.h"
#include "tests/unit/sense/TemporaryHome.h"

namespace pimsel {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryHome;

// U+FFFD, the replacement character, in its three UTF-8 bytes.
const std::string fffd = "\xEF\xBF\xBD";

TEST(ValidUtf8, KeepsWellFormedTextAndReplacesOrRefusesEachMaximalIllFormedPart) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  };
  // One replacement stands for the longest start of a valid sequence: E2 82 could still become a
  // character, so both bytes give one. 80 cannot follow E0, so E0 80 80 gives three. The nul case
  // passes its length, since a bare literal would end at the nul.
  const Case cases[] = {
      {"ascii and nul", std::string("a\0b", 3), std::string("a\0b", 3)},
      {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
       "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"stray continuation", "a\x80z", "a" + fffd + "z"},
      {"invalid lead", "\xFF\xFE", fffd + fffd},
      {"truncated at the end", "a\xE2\x82", "a" + fffd},
      {"truncated before ascii",
       "\xF0\x9F"
       "b",
       fffd + "b"},
      {"overlong", "\xC0\xAF", fffd + fffd},
      {"overlong three bytes", "\xE0\x80\x80", fffd + fffd + fffd},
      {"surrogate", "\xED\xA0\x80", fffd + fffd + fffd},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(validUtf8(c.bytes), c.text) << c.name;
    // Text counts as well formed exactly when the repair leaves it unchanged.
    EXPECT_EQ(isWellFormedUtf8(c.bytes), c.bytes == c.text) << c.name;
  }
}

class UntrustedFileTest : public ::testing::Test {
 protected:
  TemporaryHome home;
};

TEST_F(UntrustedFileTest, ReadsAPlainFileWholeWithEveryByte) {
  // The literal is split because E is a hex digit and would join the \x7F escape; the length of 8
  // keeps the nul and what follows it.
  const std::string junk(
      "\x7F"
      "ELF\0\x01\xFF\xFE",
      8);
  EXPECT_EQ(readUntrustedFile(home.write("junk.bin", junk)), junk);
  // An empty file yields an empty string, which differs from the nullopt of a refusal.
  EXPECT_EQ(readUntrustedFile(home.write("empty", "")), "");
  EXPECT_EQ(readUntrustedText(home.write("text.txt", "birthday \xE2\x80\x94 jul 4")),
            "birthday \xE2\x80\x94 jul 4");
  // Not text at all: one ill-formed byte anywhere, or a truncated sequence at the end.
  EXPECT_EQ(readUntrustedText(home.write("bad.txt", "birthday \xFF jul 4")), std::nullopt);
  EXPECT_EQ(readUntrustedText(home.write("cut.txt", "jul 4 \xE2\x80")), std::nullopt);
}

TEST_F(UntrustedFileTest, RefusesAnythingButARegularFileWithinTheLimitWithoutBlocking) {
  const fs::path fifo = home.root() / "fifo";
  // Without the FIFO the check below would pass merely because the path is missing, so a failure
  // here ends the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path folder = home.root() / "folder";
  fs::create_directories(folder);
  const std::string limit(untrustedFileLimit, 'x');

  // A FIFO without a writer would block a plain open forever.
  EXPECT_EQ(readUntrustedFile(fifo), std::nullopt);
  EXPECT_EQ(readUntrustedFile(folder), std::nullopt);
  EXPECT_EQ(readUntrustedFile(home.root() / "missing"), std::nullopt);
  EXPECT_EQ(readUntrustedFile(""), std::nullopt);
  EXPECT_EQ(readUntrustedFile(home.write("5MiB", std::string(5 << 20, 'x'))), std::nullopt);
  // The limit is inclusive: one byte more is refused, exactly the limit is returned whole.
  EXPECT_EQ(readUntrustedFile(home.write("over", limit + "x")), std::nullopt);
  EXPECT_EQ(readUntrustedFile(home.write("at-limit", limit)), limit);
}

TEST_F(UntrustedFileTest, RefusesADevice) {
  const fs::path device = home.root() / "zero";
  // Making a device node usually needs privileges, so an ordinary user's run skips instead of
  // failing.
  if (::mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 5)) != 0) {
    GTEST_SKIP() << "cannot make a device node here";
  }
  EXPECT_EQ(readUntrustedFile(device), std::nullopt);
  fs::create_symlink(device, home.root() / "to-device");
  EXPECT_EQ(readUntrustedFile(home.root() / "to-device"), std::nullopt);
}

// Notes kept in a dotfiles folder are links; what counts is the file at the end of them.
TEST_F(UntrustedFileTest, FollowsALinkOnlyToARegularFileWithinTheLimit) {
  const fs::path dotfiles = home.root() / "dotfiles";
  home.write("dotfiles/notes.md", "born jul 4");
  home.write("dotfiles/huge", std::string(untrustedFileLimit + 1, 'x'));
  fs::create_directories(dotfiles / "folder");
  ASSERT_EQ(::mkfifo((dotfiles / "fifo").c_str(), 0600), 0);
  struct Case {
    const char* link;
    fs::path target;
    std::optional<std::string> read;
  };
  // A relative target resolves from the folder that holds the link, here the home's root. "chain"
  // takes two hops, through "absolute", and "loop" names itself, so it never resolves.
  const Case cases[] = {
      {"absolute", dotfiles / "notes.md", "born jul 4"},
      {"relative", "dotfiles/notes.md", "born jul 4"},
      {"chain", "absolute", "born jul 4"},
      {"fifo", dotfiles / "fifo", std::nullopt},  // would block a plain open
      {"dangling", dotfiles / "gone.md", std::nullopt},
      {"folder", dotfiles / "folder", std::nullopt},
      {"huge", dotfiles / "huge", std::nullopt},
      {"loop", "loop", std::nullopt},
  };
  for (const Case& c : cases)
    fs::create_symlink(c.target, home.root() / c.link);
  for (const Case& c : cases) {
    EXPECT_EQ(readUntrustedFile(home.root() / c.link), c.read) << c.link;
    EXPECT_EQ(readUntrustedText(home.root() / c.link), c.read) << c.link;
  }
  const UntrustedFolder folder(home.root());
  EXPECT_EQ(folder.readText("chain"), "born jul 4");
  EXPECT_EQ(folder.readText("fifo"), std::nullopt);
  // The target is a real folder, so it is the link itself that keeps this closed.
  EXPECT_FALSE(UntrustedFolder(home.root() / "folder").isOpen()) << "folder links stay closed";
}

TEST_F(UntrustedFileTest, FolderListsSortedNamesWithinItsBudgetAndNeverEntersALink) {
  for (const char* name : {"b", "c", "a"})
    home.write(fs::path("list") / name, "");
  // The link leads back to its own parent, so a walk that entered it could go round again and
  // again.
  fs::create_directory_symlink(home.root() / "list", home.root() / "list" / "loop");
  const UntrustedFolder folder(home.root() / "list");
  ASSERT_TRUE(folder.isOpen());

  std::size_t budget = 100;
  EXPECT_EQ(folder.names(budget), (std::vector<std::string>{"a", "b", "c", "loop"}));
  // Three files, the link, "." and ".." make six, leaving 94.
  EXPECT_EQ(budget, 100u - 6u) << "every entry counts, the dot entries too";
  std::size_t small = 3;
  // Directory order is unspecified, so the dot entries may use up part of the three; hence at most
  // three names, not exactly three.
  EXPECT_LE(folder.names(small).size(), 3u);
  EXPECT_EQ(small, 0u);
  EXPECT_TRUE(folder.names(small).empty());

  EXPECT_FALSE(folder.child("loop").isOpen());
  EXPECT_FALSE(folder.child("a").isOpen()) << "a file is no folder";
  EXPECT_FALSE(UntrustedFolder(home.root() / "list" / "loop").isOpen());
  EXPECT_EQ(folder.readText("a"), "");
  EXPECT_EQ(folder.readText("loop"), std::nullopt);
}

}  // namespace
}  // namespace pimsel
