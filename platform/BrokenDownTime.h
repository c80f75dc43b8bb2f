#pragma once

#include <ctime>

#include "platform/Clock.h"

namespace pimsel {

// Between the C library's broken-down time and the clock's LocalTime.
inline LocalTime localTimeFrom(const std::tm& tm) {
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

inline std::tm brokenDownFrom(const LocalTime& local) {
  std::tm tm{};
  tm.tm_year = local.year - 1900;
  tm.tm_mon = local.month - 1;
  tm.tm_mday = local.day;
  tm.tm_hour = local.hour;
  tm.tm_min = local.minute;
  tm.tm_sec = local.second;
  tm.tm_isdst = -1;  // let the zone rules decide
  return tm;
}

}  // namespace pimsel
