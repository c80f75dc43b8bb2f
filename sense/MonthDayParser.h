#pragma once

#include <optional>
#include <string_view>

#include "sense/MonthDay.h"

namespace pimsel {

// The month number (1 to 12) of a three-letter English month abbreviation in any case.
std::optional<int> monthNumber(std::string_view abbreviation);

// A birthday written in free text. Four forms are tried in order, each on its first match in
// the whole text: "1990-07-14"; "July 14" or "jul. 14"; "14th of July" or "14 jul";
// "7/14" or "7/14/90" (month first). In every form a day is one or two digits not followed
// by another digit, so "9 September 1990" is September 9, never the 19th; white space may
// be a no-break space. The first form that matches decides: it gives the date
// when its month is 1 to 12 and its day 1 to 31, and nothing otherwise, without trying the
// forms after it. Whether the day exists in that month is not checked.
std::optional<MonthDay> parseMonthDay(std::string_view text);

}  // namespace pimsel
