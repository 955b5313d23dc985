/*
 * Reads the text of a filter value as the typed value to bind. Convert picks the reader from the
 * column's field type. ReadFloat, ParseDate and ParseTime give an empty optional on text they
 * cannot read, and their public callers turn that into an EQueryParamsError through Invalid, which
 * quotes the text as it was received. Nothing is kept between calls.
 */
#include "Request.Params.Values.h"

#include "Request.Params.Error.h"
#include "Text.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace vorn {

using platform::TDate;
using platform::TDateTime;
using platform::TFieldType;
using platform::TTime;

namespace {

[[noreturn]] void Invalid(const std::string& AText, std::string_view AWhat) {
  throw EQueryParamsError("'" + AText + "' is not a valid " + std::string(AWhat));
}

// A leading "+" is allowed (from_chars does not read one); false when what follows is no number.
bool DropPlus(std::string_view& AText) {
  if (AText.empty() || AText.front() != '+') return !AText.empty();
  AText.remove_prefix(1);
  // Without the sign check "+-5" would be read as -5, because from_chars takes a minus by itself.
  return !AText.empty() && AText.front() != '+' && AText.front() != '-';
}

std::optional<double> ReadFloat(std::string AText) {
  // "." and "," both read as the decimal separator.
  for (char& c : AText)
    if (c == ',') c = '.';
  // from_chars also reads words such as "inf" and "nan"; this check keeps them out.
  if (AText.find_first_not_of("0123456789+-.eE") != std::string::npos) return std::nullopt;
  std::string_view text(AText);
  if (!DropPlus(text)) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used up. "1.234,5" has become "1.234.5" here, reading stops at the
  // second point, and the leftover rejects it. A number too large for a double, such as "1e999",
  // fails through the error code.
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// 1 to AMaxDigits decimal digits, nothing else.
std::optional<int> Number(std::string_view AText, std::size_t AMinDigits, std::size_t AMaxDigits) {
  if (AText.size() < AMinDigits || AText.size() > AMaxDigits) return std::nullopt;
  if (AText.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  return platform::ParseWholeNumber<int>(AText);
}

bool IsLeapYear(int AYear) {
  return (AYear % 4 == 0 && AYear % 100 != 0) || AYear % 400 == 0;
}

int DaysInMonth(int AYear, int AMonth) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return AMonth == 2 && IsLeapYear(AYear) ? 29 : kDays[AMonth - 1];
}

std::optional<TDate> ParseDate(std::string_view AText) {
  const auto dot = AText.find('.');
  const auto dash = AText.find('-');
  // The first "." or "-" decides the shape, so the day before a point needs two digits:
  // "01.2.2024" is read, while "1.2.2024" falls to "/" and does not split into three parts.
  // "1/2/2024" is read.
  const bool yearFirst = dot != 2 && dash == 4;
  const char separator = dot == 2 ? '.' : yearFirst ? '-' : '/';
  const auto parts = platform::Split(AText, separator);
  if (parts.size() != 3) return std::nullopt;
  const auto year = Number(parts[yearFirst ? 0 : 2], 4, 4);
  const auto month = Number(parts[1], 1, 2);
  const auto day = Number(parts[yearFirst ? 2 : 0], 1, 2);
  // The month's range is tested before DaysInMonth uses it as a table index, so keep this order.
  // 29/02/1900 fails here, as 1900 divides by 100 but not by 400.
  if (!year || !month || !day || *year < 1 || *month < 1 || *month > 12 || *day < 1 ||
      *day > DaysInMonth(*year, *month))
    return std::nullopt;
  return TDate{*year, *month, *day};
}

// "hh:mm" or "hh:mm:ss".
std::optional<TTime> ParseTime(std::string_view AText) {
  const auto parts = platform::Split(AText, ':');
  if (parts.size() != 2 && parts.size() != 3) return std::nullopt;
  const auto hour = Number(parts[0], 1, 2);
  const auto minute = Number(parts[1], 1, 2);
  const auto second = parts.size() == 3 ? Number(parts[2], 1, 2) : std::optional<int>(0);
  if (!hour || !minute || !second || *hour > 23 || *minute > 59 || *second > 59)
    return std::nullopt;
  return TTime{*hour, *minute, *second, 0};
}

}  // namespace

TDate TFilterValue::ReadDate(const std::string& AText) {
  const auto date = ParseDate(AText);
  if (!date) Invalid(AText, "date");
  return *date;
}

TDateTime TFilterValue::ReadDateTime(const std::string& AText) {
  const std::string_view text(AText);
  const auto blank = text.find(' ');
  std::optional<TDate> date;
  std::optional<TTime> time = TTime{};
  // The blank is looked for before the colon, since a date with a time holds both. The cut is at
  // the first blank; a second one stays in the hour's text, which Number rejects.
  if (blank != std::string_view::npos) {
    date = ParseDate(text.substr(0, blank));
    time = ParseTime(text.substr(blank + 1));
  } else if (text.find(':') != std::string_view::npos) {
    date = TDate{};
    time = ParseTime(text);
  } else {
    date = ParseDate(text);
  }
  if (!date || !time) Invalid(AText, "date and time");
  return TDateTime{*date, *time};
}

TTypedValue TFilterValue::Convert(TFieldType AType, const std::string& AText) {
  switch (AType) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger: {
      const auto value = platform::ParseSignedWholeNumber<std::int32_t>(AText);
      if (!value) Invalid(AText, "integer value");
      return {*value, AType};
    }
    case TFieldType::ftLargeint: {
      const auto value = platform::ParseSignedWholeNumber<std::int64_t>(AText);
      if (!value) Invalid(AText, "integer value");
      return {*value, AType};
    }
    case TFieldType::ftFloat: {
      const auto value = ReadFloat(AText);
      if (!value) Invalid(AText, "floating point value");
      return {*value, AType};
    }
    // No time part is accepted here: in "01/02/2024 10:30" the year's text would be "2024 10:30",
    // too long for Number.
    case TFieldType::ftDate:
      return {ReadDate(AText), TFieldType::ftDate};
    // All three types are bound as ftDateTime, so a time alone carries the zero date with it.
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
    case TFieldType::ftTimeStamp:
      return {ReadDateTime(AText), TFieldType::ftDateTime};
    default:
      return {AText, TFieldType::ftString};
  }
}

}  // namespace vorn
