/*
 * Feeds JSON texts to latestDesktopUsage and compares the whole returned optional map. The
 * function picks the sample with the largest t and returns its u as names with numbers. Two
 * outcomes must stay apart: nullopt means the text could not be used, while an empty map means the
 * latest sample was read and lists nothing. A second test bounds how deeply unrelated values may
 * nest.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "sense/DesktopUsage.h"

namespace pimsel {
namespace {

using Usage = std::optional<std::map<std::string, double>>;

// A t that is missing or no number counts as exactly 0, not as the lowest value: in that case the
// samples rank 0, 0 and -1, so the first one wins the tie. Where u and t are repeated, the first
// sample ends as t 0 with b, and so loses to the sample with t 1.
TEST(DesktopUsage, TakesTheLatestSampleByItsOrderingNumber) {
  struct Case {
    const char* name;
    const char* text;
    Usage usage;
  };
  // A malformed u spoils the result only in the winning sample, but an element of samples that is
  // no object spoils it wherever it stands.
  const Case cases[] = {
      {"largest t wins wherever it stands",
       R"({"samples":[{"t":5,"u":{"a":50}},{"t":9,"u":{"a":91,"b":3}},{"t":7,"u":{"a":70}}]})",
       std::map<std::string, double>{{"a", 91}, {"b", 3}}},
      {"on a tie the earlier sample wins",
       R"({"samples":[{"t":9,"u":{"a":1}},{"t":9,"u":{"a":2}}]})",
       std::map<std::string, double>{{"a", 1}}},
      {"a missing or non-numeric t counts as 0",
       R"({"samples":[{"u":{"a":1}},{"t":"9","u":{"a":2}},{"t":-1,"u":{"a":3}}]})",
       std::map<std::string, double>{{"a", 1}}},
      {"other keys are ignored", R"({"v":2,"samples":[{"t":1,"u":{},"x":null}]})",
       std::map<std::string, double>{}},
      {"empty samples", R"({"samples":[]})", std::nullopt},
      {"no samples", R"({"sample":[{"t":1,"u":{"a":1}}]})", std::nullopt},
      {"samples not an array", R"({"samples":{"t":1,"u":{"a":1}}})", std::nullopt},
      {"a sample that is no object", R"({"samples":[{"t":1,"u":{"a":1}},3]})", std::nullopt},
      {"latest u missing", R"({"samples":[{"t":1,"u":{"a":1}},{"t":2}]})", std::nullopt},
      {"latest u holds a string", R"({"samples":[{"t":2,"u":{"a":"1"}}]})", std::nullopt},
      {"latest u is an array", R"({"samples":[{"t":2,"u":[1]}]})", std::nullopt},
      {"an earlier sample's bad u does not matter",
       R"({"samples":[{"t":1,"u":"bad"},{"t":2,"u":{"a":4}}]})",
       std::map<std::string, double>{{"a", 4}}},
      {"a second samples replaces the first",
       R"({"samples":[{"t":1,"u":{"a":1}}],"samples":[{"t":0,"u":{"a":2}}]})",
       std::map<std::string, double>{{"a", 2}}},
      {"a later samples that is no array spoils the first",
       R"({"samples":[{"t":1,"u":{"a":1}}],"samples":{}})", std::nullopt},
      {"u and t given twice count with their last values",
       R"({"samples":[{"t":9,"u":{"a":1},"u":{"b":2},"t":0},{"t":1,"u":{"c":3}}]})",
       std::map<std::string, double>{{"c", 3}}},
      {"a t that is an object counts as 0",
       R"({"samples":[{"t":{"x":5},"u":{"a":1}},{"t":-1,"u":{"a":2}}]})",
       std::map<std::string, double>{{"a", 1}}},
      {"a nested object inside the latest u", R"({"samples":[{"t":1,"u":{"a":{"b":1}}}]})",
       std::nullopt},
      {"keys named like the read ones elsewhere are ignored",
       R"({"x":{"samples":5,"u":"no"},"samples":[{"t":1,"x":{"u":1,"t":9},"u":{"a":7}}]})",
       std::map<std::string, double>{{"a", 7}}},
      {"not an object", R"([])", std::nullopt},
      {"not JSON", "samples", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(latestDesktopUsage(c.text), c.usage) << c.name;
}

TEST(DesktopUsage, NestingElsewhereIsAllowedOnlyUpToALimit) {
  // Opening and closing brackets balance and a good sample follows, so depth is the only thing
  // that can make this text fail.
  const auto history = [](int depth) {
    return R"({"other":)" + std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']') +
           R"(,"samples":[{"t":1,"u":{"a":5}}]})";
  };
  EXPECT_EQ(latestDesktopUsage(history(60)), (std::map<std::string, double>{{"a", 5}}));
  // The refusal covers the whole text, even though the nesting sits under a key that is otherwise
  // ignored.
  EXPECT_EQ(latestDesktopUsage(history(100000)), std::nullopt);
}

}  // namespace
}  // namespace pimsel
