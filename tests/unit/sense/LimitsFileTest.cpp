/*
 * Checks which texts parseLimitsFile accepts and which entries it keeps, using one summary line
 * for each entry. Damage is handled at two levels. A value of the wrong type, broken JSON or a
 * number too large for a double rejects the whole file, while an entry that merely lacks a field
 * or has an unusable reset time is left out alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sense/LimitsFile.h"

namespace pimsel {
namespace {

// Writes "absent" for nullopt, so a rejected file differs from an accepted one without entries,
// which gives no lines.
std::vector<std::string> summary(const std::optional<std::vector<LimitEntry>>& entries) {
  std::vector<std::string> lines;
  if (!entries) return {"absent"};
  for (const LimitEntry& e : *entries) {
    // std::to_string prints six decimals, hence "95.000000" in the expected lines.
    lines.push_back(e.key + " " + std::to_string(e.used) + " " + limitWindowIdentifier(e));
  }
  return lines;
}

TEST(LimitsFile, ReadsEveryCompleteEntryOfAnObjectOfNumberObjects) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<std::string> entries;
  };
  // The reset time must fit a signed 64-bit integer once its fraction is dropped.
  // 9223372036854775808 is 2^63 and just too large, while 9223372036854774784 is the largest
  // double below it. 1e300 loses only its entry, but 1e400 is no finite double and rejects the
  // file.
  const Case cases[] = {
      {"two limits, extra numbers ignored",
       R"({"five_hour":{"used":95,"resets_at":1750003600.9,"cap":7},
           "seven_day":{"used":12.5,"resets_at":1750500000}})",
       {"five_hour 95.000000 five_hour@1750003600", "seven_day 12.500000 seven_day@1750500000"}},
      {"entries without used or resets_at are skipped",
       R"({"a":{"used":95},"b":{"resets_at":1},"c":{},"d":{"used":1,"resets_at":2}})",
       {"d 1.000000 d@2"}},
      {"empty object", "{}", {}},
      {"a negative reset time truncates toward zero",
       R"({"n":{"used":0,"resets_at":-1.5}})",
       {"n 0.000000 n@-1"}},
      {"a reset time beyond 64 bits names no window",
       R"({"far":{"used":95,"resets_at":1e300},"big":{"used":95,"resets_at":9223372036854775808},
           "ok":{"used":95,"resets_at":9223372036854774784}})",
       {"ok 95.000000 ok@9223372036854774784"}},
      {"a string inside",
       R"({"a":{"used":95,"resets_at":1750003600},"b":{"used":"95"}})",
       {"absent"}},
      {"a null inside", R"({"a":{"used":null,"resets_at":1750003600}})", {"absent"}},
      {"a bool inside", R"({"a":{"used":true,"resets_at":1750003600}})", {"absent"}},
      {"a nested object", R"({"a":{"used":95,"resets_at":1750003600,"x":{}}})", {"absent"}},
      {"an entry that is a number", R"({"a":95})", {"absent"}},
      {"an array at the top", R"([{"used":95,"resets_at":1750003600}])", {"absent"}},
      {"not JSON", "used: 95", {"absent"}},
      {"a number out of range", R"({"a":{"used":95,"resets_at":1e400}})", {"absent"}},
      {"a key given twice counts with its last value",
       R"({"a":{"used":1,"resets_at":2},"a":{"used":3,"used":4,"resets_at":5}})",
       {"a 4.000000 a@5"}},
      {"text after the object", R"({"a":{"used":1,"resets_at":2}} {})", {"absent"}},
      {"a top-level number", "95", {"absent"}},
      {"empty", "", {"absent"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(summary(parseLimitsFile(c.text)), c.entries) << c.name;
}

TEST(LimitsFile, RefusesDeepNestingAndReadsTheLargestFileWhole) {
  std::string deep = R"({"a":)";
  for (int i = 0; i < 100000; ++i)
    deep += R"({"b":)";
  // One brace closes the outer object and 100000 close the nested ones, so the text is well formed
  // and must be refused without exhausting the stack.
  EXPECT_EQ(parseLimitsFile(deep + "1" + std::string(100001, '}')), std::nullopt);

  std::string text = "{";
  int limits = 0;
  // Stops 100 bytes short of 4 MiB, which leaves room for the last entry of under 50 bytes and the
  // closing text.
  while (text.size() < (4u << 20) - 100) {
    text += "\"k" + std::to_string(limits++) + R"(":{"used":95.5,"resets_at":1750003600},)";
  }
  // Ends the list without a trailing comma. Having no numbers, this entry is skipped, so the count
  // still equals limits.
  text += R"("last":{}})";
  const auto entries = parseLimitsFile(text);
  ASSERT_TRUE(entries);
  EXPECT_EQ(entries->size(), static_cast<std::size_t>(limits));
}

}  // namespace
}  // namespace pimsel
