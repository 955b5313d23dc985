/*
 * Compares the layer's own date and time conversions with those of the Firebird client library.
 * The expected values are computed by the library while the test runs, so no table of results has
 * to be maintained. Calendar values are checked in both directions, raw day counts and time units
 * only when decoded. SCOPED_TRACE adds the current value to a failure inside the loops.
 */
#include "Firebird.Values.h"
#include "TestSources.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn::test {
namespace {

using namespace vorn::platform;

std::string Text(const TDate& ADate) {
  return std::to_string(ADate.Year) + "-" + std::to_string(ADate.Month) + "-" +
         std::to_string(ADate.Day);
}

// Meant for failure messages only. Nothing is padded, so 5 milliseconds print as ".5".
std::string Text(const TTime& ATime) {
  return std::to_string(ATime.Hour) + ":" + std::to_string(ATime.Minute) + ":" +
         std::to_string(ATime.Second) + "." + std::to_string(ATime.Millisecond);
}

class TFbDateTime : public ::testing::Test {
 protected:
  Firebird::IUtil& Util() const { return *FClient->Util(); }

 private:
  // Held for the whole test, so the client stays alive while the reference returned by Util() is
  // in use.
  std::shared_ptr<const TFbClient> FClient = TestSources().Pools.Client();
};

// The day count and the calendar date the client library gives for the same day.
TEST_F(TFbDateTime, DatesEncodeAndDecodeAsTheClientLibraryDoes) {
  // Chosen around the places where calendar arithmetic goes wrong: the ends of the range, 17
  // November 1858 as day 0 with its neighbours, the days around the Gregorian reform, and the end
  // of February in 1900 and 2100, which are not leap years, and in 2000, which is.
  const TDate dates[] = {
      {1, 1, 1},      {1, 12, 31},    {100, 3, 1},    {1582, 10, 4},  {1582, 10, 15},
      {1858, 11, 16}, {1858, 11, 17}, {1858, 11, 18}, {1899, 12, 30}, {1900, 2, 28},
      {1900, 3, 1},   {1970, 1, 1},   {2000, 2, 29},  {2000, 3, 1},   {2023, 12, 31},
      {2024, 2, 29},  {2024, 3, 1},   {2100, 2, 28},  {2100, 3, 1},   {9999, 12, 31},
  };
  for (const auto& date : dates) {
    SCOPED_TRACE(Text(date));
    const ISC_DATE expected =
        Util().encodeDate(static_cast<unsigned>(date.Year), static_cast<unsigned>(date.Month),
                          static_cast<unsigned>(date.Day));
    EXPECT_EQ(EncodeDate(date), expected);
    EXPECT_EQ(DecodeDate(expected), date);
  }
}

TEST_F(TFbDateTime, DayCountsDecodeAsTheClientLibraryDoes) {
  // Negative counts are days before 17 November 1858, so -1 is the 16th. They show whether the
  // division rounds correctly below zero.
  const ISC_DATE days[] = {-678575, -678000, -100000, -1, 0, 1, 15018, 40587, 60000, 2973483};
  for (const ISC_DATE day : days) {
    SCOPED_TRACE(day);
    unsigned year = 0, month = 0, dayOfMonth = 0;
    Util().decodeDate(day, &year, &month, &dayOfMonth);
    EXPECT_EQ(DecodeDate(day), (TDate{static_cast<int>(year), static_cast<int>(month),
                                      static_cast<int>(dayOfMonth)}));
  }
}

TEST_F(TFbDateTime, TimesEncodeAndDecodeAsTheClientLibraryDoes) {
  const TTime times[] = {
      {0, 0, 0, 0},      {0, 0, 0, 1},      {0, 0, 1, 0},      {0, 1, 0, 0},      {1, 0, 0, 0},
      {12, 34, 56, 789}, {13, 14, 15, 678}, {23, 59, 58, 123}, {23, 59, 59, 999},
  };
  for (const auto& time : times) {
    SCOPED_TRACE(Text(time));
    // The library takes the fraction in ten-thousandths of a second, so milliseconds are
    // multiplied by ten: 789 is passed as 7890.
    const ISC_TIME expected = Util().encodeTime(
        static_cast<unsigned>(time.Hour), static_cast<unsigned>(time.Minute),
        static_cast<unsigned>(time.Second), static_cast<unsigned>(time.Millisecond) * 10);
    EXPECT_EQ(EncodeTime(time), expected);
    EXPECT_EQ(DecodeTime(expected), time);
  }
}

// Ten-thousandths the layer's milliseconds cannot hold are dropped, as the client's fraction
// divided by ten.
TEST_F(TFbDateTime, TimeUnitsDecodeAsTheClientLibraryDoes) {
  // 9 units are less than a millisecond and give 0, while 10 give exactly 1. 12345 is 1 second and
  // 234 milliseconds, and 863999999 is the last unit of the day, 23:59:59.999.
  const ISC_TIME units[] = {0, 9, 10, 12345, 36000000, 451981234, 863999999};
  for (const ISC_TIME unit : units) {
    SCOPED_TRACE(unit);
    unsigned hours = 0, minutes = 0, seconds = 0, fractions = 0;
    Util().decodeTime(unit, &hours, &minutes, &seconds, &fractions);
    EXPECT_EQ(DecodeTime(unit),
              (TTime{static_cast<int>(hours), static_cast<int>(minutes), static_cast<int>(seconds),
                     static_cast<int>(fractions / 10)}));
  }
}

}  // namespace
}  // namespace vorn::test
