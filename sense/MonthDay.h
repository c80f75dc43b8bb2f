#pragma once

namespace pimsel {

// A birthday without its year.
struct MonthDay {
  int month = 1;  // 1 to 12
  int day = 1;    // 1 to 31
  bool operator==(const MonthDay&) const = default;
};

}  // namespace pimsel
