#pragma once
// Points in time given as the machine's local calendar time, as the log formats read them, and
// the year it is now.

#include <chrono>
#include <ctime>

namespace vorn::test {

inline std::chrono::system_clock::time_point LocalTime(int AYear, int AMonth, int ADay, int AHour,
                                                       int AMinute, int ASecond, int AMillis = 0) {
  std::tm local{};
  local.tm_year = AYear - 1900;
  local.tm_mon = AMonth - 1;
  local.tm_mday = ADay;
  local.tm_hour = AHour;
  local.tm_min = AMinute;
  local.tm_sec = ASecond;
  local.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&local)) +
         std::chrono::milliseconds(AMillis);
}

inline int CurrentYear() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_year + 1900;
}

}  // namespace vorn::test
