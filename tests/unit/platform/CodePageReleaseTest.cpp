#include "platform/linux/CodePageRelease.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <numeric>
#include <string>

namespace pimsel {
namespace {

// Relocated at load time: the pointers live in a private copy that must survive.
const char* const relocatedNames[] = {"working", "done", "attention"};
// Written at run time, over whole pages of initialised data (private copies of the file's).
std::array<int, 4096> writtenData = {1};
// Plain read-only data: it comes back from the file.
constexpr std::array<int, 4096> readOnlyTable = [] {
  std::array<int, 4096> values{};
  std::iota(values.begin(), values.end(), 7);
  return values;
}();

// Read through a volatile pointer so the sums are not worked out while compiling.
long sumOfTable() {
  const volatile int* values = readOnlyTable.data();
  long sum = 0;
  for (std::size_t i = 0; i < readOnlyTable.size(); ++i)
    sum += values[i];
  return sum;
}

long residentKilobytes() {
  std::ifstream rollup("/proc/self/smaps_rollup");
  std::string line;
  while (std::getline(rollup, line))
    if (line.rfind("Rss:", 0) == 0) return std::stol(line.substr(4));
  return -1;
}

TEST(CodePageRelease, ReleasesTouchedCodeAndKeepsRelocatedAndWrittenData) {
  writtenData.fill(41);
  const long sum = sumOfTable();
  const long before = residentKilobytes();
  ASSERT_GT(before, 0);

  EXPECT_GT(releaseCodePages(), 0u);
  // Measured before any more code runs than reading the figure.
  const long after = residentKilobytes();
  EXPECT_LT(after, before);

  EXPECT_STREQ(relocatedNames[0], "working");
  EXPECT_STREQ(relocatedNames[2], "attention");
  EXPECT_EQ(std::accumulate(writtenData.begin(), writtenData.end(), 0L), 41L * 4096);
  EXPECT_EQ(sumOfTable(), sum);
  EXPECT_EQ(std::to_string(sum), std::to_string(sumOfTable()));
}

}  // namespace
}  // namespace pimsel
