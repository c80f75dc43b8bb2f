#include <gtest/gtest.h>

#include <string>

#include "sense/UntrustedJson.h"

namespace pimsel {
namespace {

std::string nestedArrays(int depth) {
  return std::string(static_cast<std::size_t>(depth), '[') + "1" +
         std::string(static_cast<std::size_t>(depth), ']');
}

std::string nestedObjects(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i)
    text += R"({"a":)";
  text += "1";
  return text + std::string(static_cast<std::size_t>(depth), '}');
}

TEST(UntrustedJson, RefusesDeepNestingWithoutBuildingIt) {
  EXPECT_TRUE(parseUntrustedJson(nestedArrays(untrustedJsonDepth)));
  EXPECT_FALSE(parseUntrustedJson(nestedArrays(untrustedJsonDepth + 1)));
  EXPECT_FALSE(parseUntrustedJson(nestedArrays(100000)));
  EXPECT_FALSE(parseUntrustedJson(nestedObjects(100000)));
  // Unclosed nesting is invalid as well as too deep.
  EXPECT_FALSE(parseUntrustedJson(std::string(100000, '[')));
  // Brackets inside strings do not nest.
  EXPECT_TRUE(parseUntrustedJson(R"({"a":")" + std::string(1000, '[') + R"(\"{"})"));
}

TEST(UntrustedJson, ReadsAFileOfTheLargestSizeWithTensOfThousandsOfMembers) {
  // A depth check inside the parser's callback once made this take minutes: it rescans the
  // members of an object every time one of them ends.
  std::string text = "{";
  int members = 0;
  while (text.size() < (4u << 20) - 100) {
    text += "\"k" + std::to_string(members++) + R"(":{"a":[1,"x"]},)";
  }
  text += R"("last":{}})";
  const auto document = parseUntrustedJson(text);
  ASSERT_TRUE(document);
  EXPECT_EQ(document->size(), static_cast<std::size_t>(members) + 1);
}

TEST(UntrustedJson, AnswersNothingForTextThatIsNotJson) {
  for (const char* text : {"", "{", R"({"a":1} x)", R"({"a":1e400})", R"({"a":NaN})",
                           "{\"a\":\"\xFF\"}", "\x89PNG\r\n\x1A\n"}) {
    EXPECT_FALSE(parseUntrustedJson(text)) << text;
  }
  const auto big = parseUntrustedJson(R"({"a":1e300,"b":99999999999999999999})");
  ASSERT_TRUE(big);
  EXPECT_EQ((*big)["a"].get<double>(), 1e300);
  EXPECT_EQ((*big)["b"].get<double>(), 1e20) << "an integer beyond 64 bits becomes a double";
}

}  // namespace
}  // namespace pimsel
