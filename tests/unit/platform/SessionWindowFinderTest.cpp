/*
 * Checks two readings of text that lead from a process to its terminal's window: a window id
 * written in decimal, and the chain of parent processes. The chain is read from a made-up process
 * folder, so the tests choose each parent themselves and need no real processes.
 */
#include "platform/linux/ProcessInfo.h"
#include "platform/linux/SessionWindowFinder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace pimsel {
namespace {

namespace fs = std::filesystem;

TEST(SessionWindowFinder, TakesOnlyADecimalWindowIdFromTheTerminal) {
  struct Case {
    const char* text;
    std::optional<std::uint64_t> id;
  };
  // The largest id taken is 2^29 - 1. Signs, spaces and a hex prefix are refused, and a number
  // beyond 64 bits must be refused too, not wrapped round.
  const Case cases[] = {
      {"12582925", 12582925},                                  // as xterm writes it
      {"536870911", 0x1fffffff}, {"536870912", std::nullopt},  // more than an X id's 29 bits
      {"0", std::nullopt},                                     // None
      {"", std::nullopt},        {"0x1c00003", std::nullopt},
      {"-5", std::nullopt},      {" 42", std::nullopt},
      {"42 ", std::nullopt},     {"99999999999999999999999", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(parseWindowId(c.text), c.id) << "\"" << c.text << "\"";
}

class ProcessLineageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("pimsel-proc-" + std::to_string(::getpid()));
    fs::remove_all(root);
  }
  void TearDown() override { fs::remove_all(root); }
  // A second call for the same pid overwrites its stat file, which lets a test change a parent
  // midway.
  void process(int pid, const std::string& stat) {
    fs::create_directories(root / std::to_string(pid));
    std::ofstream(root / std::to_string(pid) / "stat") << stat << "\n";
  }
  std::vector<pid_t> lineage(pid_t pid) { return processLineage(pid, root.string()); }

  fs::path root;
};

TEST_F(ProcessLineageTest, WalksUpToTheInitProcessNearestFirst) {
  process(40, "40 (pimsel) S 30 40 10 0 -1");
  process(30, "30 (sh) S 20 30 10 0 -1");
  process(20, "20 (xterm) S 1 20 20 0 -1");
  // Process 1 is the parent of 20 but is not listed itself.
  EXPECT_EQ(lineage(40), (std::vector<pid_t>{40, 30, 20}));
}

TEST_F(ProcessLineageTest, ReadsTheParentAfterACommandNameWithSpacesAndParentheses) {
  // The name ends at the last ")", so the parent is the 30 after "R"; stopping at the first ")"
  // would give 99.
  process(40, "40 (a) S 99 (b) S 30 40) R 30 40 10 0 -1");
  process(30, "30 (sh) S 0 30 10 0 -1");  // a parent outside our pid namespace
  EXPECT_EQ(lineage(40), (std::vector<pid_t>{40, 30}));
}

TEST_F(ProcessLineageTest, StopsAtAProcessGoneOrUnreadableAndAtALoop) {
  process(40, "40 (pimsel) S 30 40 10 0 -1");
  // A pid is listed once its child names it, even if its own stat cannot be read.
  EXPECT_EQ(lineage(40), (std::vector<pid_t>{40, 30})) << "30 has gone";
  process(30, "30 (sh) S garbage");
  EXPECT_EQ(lineage(40), (std::vector<pid_t>{40, 30}));
  process(30, "30 (sh) S 40 30 10 0 -1");  // a made-up loop
  // 40 and 30 name each other, so only the cap of 64 entries ends the walk.
  EXPECT_EQ(lineage(40).size(), 64u);
}

}  // namespace
}  // namespace pimsel
