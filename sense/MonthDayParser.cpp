/*
 * Finds a month and day in free text by running a table of patterns over it in order. The table
 * also says which captured group is the month and which the day, so one routine converts and
 * range-checks the match of every form. The patterns are compiled on first use and kept.
 */
#include "sense/MonthDayParser.h"

#include <array>
#include <cctype>
#include <string>

#include "sense/CaseInsensitivePattern.h"

namespace pimsel {
namespace {

constexpr std::array<std::string_view, 12> monthNames = {"jan", "feb", "mar", "apr", "may", "jun",
                                                         "jul", "aug", "sep", "oct", "nov", "dec"};

// Which group of a form holds the month and which the day, and whether the month is named.
struct DateForm {
  std::string_view expression;
  // Group numbers count from 1 and must follow the expression's parentheses: "14 July" captures
  // the day first, so its form has month 2 and day 1.
  int monthGroup;
  int dayGroup;
  bool namedMonth;
};

// A day is one or two digits not followed by a third, so "September 1990" holds no day.
constexpr std::array<DateForm, 4> dateForms = {{
    {R"(\b\d{4}-(\d{1,2})-(\d{1,2})\b)", 1, 2, false},
    {R"(\b(jan|feb|mar|apr|may|jun|jul|aug|sep|oct|nov|dec)[a-z]*\.?\s+(\d{1,2})(?:\D|$))", 1, 2,
     true},
    {R"(\b(\d{1,2})(?:st|nd|rd|th)?\s+(?:of\s+)?(jan|feb|mar|apr|may|jun|jul|aug|sep|oct|nov|dec))",
     2, 1, true},
    {R"(\b(\d{1,2})/(\d{1,2})(?:/\d{2,4})?\b)", 1, 2, false},
}};

// The order must match `dateForms`, because the parser uses one index for both.
const std::array<CaseInsensitivePattern, 4>& compiledForms() {
  static const std::array<CaseInsensitivePattern, 4> patterns = {
      CaseInsensitivePattern(dateForms[0].expression),
      CaseInsensitivePattern(dateForms[1].expression),
      CaseInsensitivePattern(dateForms[2].expression),
      CaseInsensitivePattern(dateForms[3].expression)};
  return patterns;
}

std::optional<MonthDay> dateFromMatch(const DateForm& form,
                                      const std::vector<std::string_view>& groups) {
  const std::string_view monthText = groups[static_cast<std::size_t>(form.monthGroup)];
  const std::optional<int> month = form.namedMonth ? monthNumber(monthText) : decimalInt(monthText);
  const std::optional<int> day = decimalInt(groups[static_cast<std::size_t>(form.dayGroup)]);
  if (!month || !day || *month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
  return MonthDay{*month, *day};
}

}  // namespace

std::optional<int> monthNumber(std::string_view abbreviation) {
  if (abbreviation.size() != 3) return std::nullopt;
  std::string lower(abbreviation);
  // The text may spell the month in any case while the table is lower case: "JUL" becomes "jul",
  // found at index 6, which gives 7.
  for (char& c : lower)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (std::size_t i = 0; i < monthNames.size(); ++i) {
    if (monthNames[i] == lower) return static_cast<int>(i) + 1;
  }
  return std::nullopt;
}

std::optional<MonthDay> parseMonthDay(std::string_view text) {
  const auto& patterns = compiledForms();
  for (std::size_t i = 0; i < dateForms.size(); ++i) {
    // A match ends the search even when its numbers are out of range: "14/7" reads as month 14 and
    // gives none.
    if (const auto groups = patterns[i].firstMatch(text))
      return dateFromMatch(dateForms[i], *groups);
  }
  return std::nullopt;
}

}  // namespace pimsel
