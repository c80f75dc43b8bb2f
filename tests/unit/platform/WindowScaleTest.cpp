/*
 * Checks a table of display DPI values against window scales: dpi / 24 rounded, so 108 gives 5 and
 * 107 gives 4, held within 1 to 32, and 4 when the DPI is missing, zero, negative or not finite.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/linux/WindowOptions.h"

namespace pimsel {
namespace {

TEST(WindowScale, FollowsTheDisplaysDpi) {
  struct Row {
    std::optional<double> dpi;
    int scale;
  };
  const Row rows[] = {
      {std::nullopt, 4},
      {96, 4},
      {192, 8},
      {144, 6},
      {120, 5},
      {72, 3},
      {108, 5},
      {107, 4},
      {10, 1},
      {1e6, 32},
      {0, 4},
      {-96, 4},
      {std::nan(""), 4},
      {std::numeric_limits<double>::infinity(), 4},
  };
  for (const Row& row : rows)
    EXPECT_EQ(windowScaleForDpi(row.dpi), row.scale) << row.dpi.value_or(-1);
}

}  // namespace
}  // namespace pimsel
