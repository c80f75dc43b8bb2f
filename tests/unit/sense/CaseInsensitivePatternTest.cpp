#include <gtest/gtest.h>

#include <string>

#include "sense/CaseInsensitivePattern.h"

namespace pimsel {
namespace {

// "\s" stands for every space people type, the no-break ones too, inside brackets or not,
// and its negation still excludes them.
TEST(CaseInsensitivePattern, WhiteSpaceIncludesTheNoBreakSpaces) {
  const std::string nbsp = "\xC2\xA0";
  const std::string narrowNbsp = "\xE2\x80\xAF";
  struct Case {
    const char* expression;
    std::string text;
    bool matches;
  };
  const Case cases[] = {
      {R"(^a\s+b$)", "A" + nbsp + narrowNbsp + " b", true},
      {R"(^a[\s,]b$)", "a" + narrowNbsp + "b", true},
      {R"(^a[^\s]b$)", "a" + nbsp + "b", false},
      {R"(^a[^\s]b$)", "a-b", true},
      {R"(^a[]\s]b$)", "a]b", true},  // a "]" first in the brackets is a member
      {R"(^a[]\s]b$)", "a" + nbsp + "b", true},
      {R"(^a\\s$)", "a\\s", true},  // an escaped backslash is no white space
      {R"(^a\sb$)",
       "a\xE2\x80\x83"
       "b",
       false},  // an em space is not among them
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CaseInsensitivePattern(c.expression).firstMatch(c.text).has_value(), c.matches)
        << c.expression << " on " << c.text;
  }
}

}  // namespace
}  // namespace pimsel
