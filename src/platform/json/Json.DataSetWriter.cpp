#include "Json.DataSetWriter.h"

#include <boost/beast/core/detail/base64.hpp>

#include <charconv>
#include <cmath>
#include <deque>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace vorn::platform {

namespace {

// How a value is written; decided by the field's type.
enum class EForm { Text, Integer, Float, Boolean, Date, Time, DateTime, Hex, Base64, None };

EForm RecordForm(TFieldType AType) {
  using enum TFieldType;
  switch (AType) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftMemo:
    case ftWideMemo:
    case ftGuid:
      return EForm::Text;
    case ftSmallint:
    case ftShortint:
    case ftByte:
    case ftWord:
    case ftInteger:
    case ftLongWord:
    case ftLargeint:
    case ftAutoInc:
      return EForm::Integer;
    case ftFloat:
    case ftSingle:
    case ftExtended:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
      return EForm::Float;
    case ftBoolean:
      return EForm::Boolean;
    case ftDate:
      return EForm::Date;
    case ftTime:
      return EForm::Time;
    case ftDateTime:
    case ftTimeStamp:
      return EForm::DateTime;
    case ftBytes:
    case ftVarBytes:
      return EForm::Hex;
    case ftBlob:
      return EForm::Base64;
    default:
      return EForm::None;
  }
}

// A list of one field holds bare values; fewer types are allowed there, and auto-increment and
// long-word values are written as text.
EForm SingleFieldForm(TFieldType AType) {
  using enum TFieldType;
  switch (AType) {
    case ftAutoInc:
    case ftLongWord:
      return EForm::Text;
    case ftFixedChar:
    case ftWord:
    case ftByte:
    case ftExtended:
      return EForm::None;
    default:
      return RecordForm(AType);
  }
}

[[noreturn]] void ThrowNoType(const TFieldDef& AField) {
  throw std::runtime_error("Cannot find type for field \"" + JsonMemberName(AField.Name) + "\"");
}

[[noreturn]] void ThrowMismatch(const TFieldDef& AField) {
  throw std::runtime_error("Field \"" + AField.Name + "\" holds a value its type cannot hold");
}

void AppendDigits(std::string& AOut, int AValue, int AWidth) {
  char Buffer[16];
  auto [End, Error] = std::to_chars(Buffer, Buffer + sizeof Buffer, AValue < 0 ? -AValue : AValue);
  (void)Error;
  if (AValue < 0) AOut += '-';
  for (auto Length = End - Buffer; Length < AWidth; ++Length) AOut += '0';
  AOut.append(Buffer, End);
}

template <typename T>
void AppendInteger(std::string& AOut, T AValue) {
  char Buffer[24];
  auto [End, Error] = std::to_chars(Buffer, Buffer + sizeof Buffer, AValue);
  (void)Error;
  AOut.append(Buffer, End);
}

void AppendHex(std::string& AOut, std::string_view AData) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  AOut += '"';
  for (unsigned char Byte : AData) {
    AOut += Digits[Byte >> 4];
    AOut += Digits[Byte & 0x0F];
  }
  AOut += '"';
}

void AppendBase64(std::string& AOut, std::string_view AData) {
  namespace base64 = boost::beast::detail::base64;
  AOut += '"';
  const auto Start = AOut.size();
  AOut.resize(Start + base64::encoded_size(AData.size()));
  const auto Written = base64::encode(AOut.data() + Start, AData.data(), AData.size());
  AOut.resize(Start + Written);
  AOut += '"';
}

// Dates, times and date-times as one date-time: a date at midnight, a time on the zero date.
std::optional<TDateTime> StampOf(const TValue& AValue) {
  if (auto* Stamp = std::get_if<TDateTime>(&AValue)) return *Stamp;
  if (auto* Date = std::get_if<TDate>(&AValue)) return TDateTime{*Date, {}};
  if (auto* Time = std::get_if<TTime>(&AValue)) return TDateTime{{}, *Time};
  return std::nullopt;
}

template <typename TWrite>
void Quoted(std::string& AOut, TWrite AWrite) {
  AOut += '"';
  AWrite();
  AOut += '"';
}

const std::string* BytesOf(const TValue& AValue) {
  if (auto* Bytes = std::get_if<TBytes>(&AValue)) return &Bytes->Data;
  return std::get_if<std::string>(&AValue);
}

void AppendValue(std::string& AOut, const TFieldDef& AField, const TValue& AValue, EForm AForm) {
  switch (AForm) {
    case EForm::Text:
      if (auto* Text = std::get_if<std::string>(&AValue)) return AppendJsonString(AOut, *Text);
      if (auto* Int = std::get_if<std::int32_t>(&AValue))
        return Quoted(AOut, [&] { AppendInteger(AOut, *Int); });
      if (auto* Big = std::get_if<std::int64_t>(&AValue))
        return Quoted(AOut, [&] { AppendInteger(AOut, *Big); });
      break;
    case EForm::Integer:
      if (auto* Int = std::get_if<std::int32_t>(&AValue)) return AppendInteger(AOut, *Int);
      if (auto* Big = std::get_if<std::int64_t>(&AValue)) return AppendInteger(AOut, *Big);
      if (auto* Real = std::get_if<double>(&AValue)) return AppendJsonNumber(AOut, *Real);
      break;
    case EForm::Float:
      if (auto* Real = std::get_if<double>(&AValue)) return AppendJsonNumber(AOut, *Real);
      if (auto* Int = std::get_if<std::int32_t>(&AValue)) return AppendInteger(AOut, *Int);
      if (auto* Big = std::get_if<std::int64_t>(&AValue))
        return AppendJsonNumber(AOut, double(*Big));
      break;
    case EForm::Boolean:
      if (auto* Flag = std::get_if<bool>(&AValue)) {
        AOut += *Flag ? "true" : "false";
        return;
      }
      break;
    case EForm::Date:
      if (auto Stamp = StampOf(AValue)) return Quoted(AOut, [&] { AppendDate(AOut, Stamp->Date); });
      break;
    case EForm::Time:
      if (auto Stamp = StampOf(AValue)) return Quoted(AOut, [&] { AppendTime(AOut, Stamp->Time); });
      break;
    case EForm::DateTime:
      if (auto Stamp = StampOf(AValue)) return Quoted(AOut, [&] { AppendDateTime(AOut, *Stamp); });
      break;
    case EForm::Hex:
      if (auto* Data = BytesOf(AValue)) return AppendHex(AOut, *Data);
      break;
    case EForm::Base64:
      if (auto* Data = BytesOf(AValue)) return AppendBase64(AOut, *Data);
      break;
    case EForm::None:
      ThrowNoType(AField);
  }
  ThrowMismatch(AField);
}

// What a field of a one-field list reports for null.
void AppendNullForm(std::string& AOut, EForm AForm) {
  switch (AForm) {
    case EForm::Integer:
    case EForm::Float:
      AOut += '0';
      break;
    case EForm::Boolean:
      AOut += "false";
      break;
    case EForm::Date:
      AOut += "\"1899-12-30\"";
      break;
    case EForm::Time:
      AOut += "\"00:00:00.000\"";
      break;
    case EForm::DateTime:
      AOut += "\"1899-12-30T00:00:00.000Z\"";
      break;
    default:
      AOut += "\"\"";
      break;
  }
}

bool HasVisibleField(const IRowSource& ASource) {
  for (int I = 0; I < ASource.FieldCount(); ++I)
    if (ASource.Field(I).Visible) return true;
  return false;
}

// One answer: numbers the unnamed detail datasets in the order they are first met.
class TWriter {
 public:
  explicit TWriter(std::string& AOut) : FOut(AOut) {}

  void Array(IRowSource& ASource) {
    FOut += '[';
    if (ASource.FieldCount() == 1)
      BareValues(ASource);
    else
      for (bool First = true; !ASource.Eof(); ASource.Next(), First = false) {
        if (!First) FOut += ',';
        Record(ASource);
        Grow();
      }
    FOut += ']';
  }

  void Record(IRowSource& ASource) {
    FOut += '{';
    bool First = true;
    const std::vector<std::string>& Keys = MemberKeys(ASource);
    for (int I = 0; I < ASource.FieldCount(); ++I) {
      const TFieldDef& Field = ASource.Field(I);
      if (!Field.Visible) continue;
      if (!First) FOut += ',';
      First = false;
      FOut += Keys[static_cast<std::size_t>(I)];
      const TValue& Value = ASource.Value(I);
      if (IsNull(Value))
        FOut += "null";
      else
        AppendValue(FOut, Field, Value, RecordForm(Field.DataType));
    }
    for (int I = 0; I < ASource.DetailCount(); ++I) {
      IRowSource& Detail = ASource.Detail(I);
      if (Detail.Eof() || !HasVisibleField(Detail)) continue;
      Member(First, DetailName(Detail));
      FOut += '[';
      for (bool FirstRow = true; !Detail.Eof(); Detail.Next(), FirstRow = false) {
        if (!FirstRow) FOut += ',';
        Record(Detail);
      }
      FOut += ']';
    }
    FOut += '}';
  }

 private:
  void BareValues(IRowSource& ASource) {
    const TFieldDef& Field = ASource.Field(0);
    const EForm Form = SingleFieldForm(Field.DataType);
    if (Form == EForm::None) ThrowNoType(Field);
    for (bool First = true; !ASource.Eof(); ASource.Next(), First = false) {
      if (!First) FOut += ',';
      const TValue& Value = ASource.Value(0);
      if (IsNull(Value))
        AppendNullForm(FOut, Form);
      else
        AppendValue(FOut, Field, Value, Form);
    }
  }

  void Member(bool& AFirst, std::string_view AName) {
    if (!AFirst) FOut += ',';
    AFirst = false;
    AppendJsonString(FOut, AName);
    FOut += ':';
  }

  // Large answers grow their text fourfold rather than twofold: fewer copies of what was written.
  void Grow() {
    constexpr std::size_t KSlack = 64 * 1024;
    if (FOut.capacity() - FOut.size() < KSlack) FOut.reserve(4 * FOut.capacity() + KSlack);
  }

  // The quoted member names of a source's fields with their ":", made once per answer rather than
  // once per row.
  const std::vector<std::string>& MemberKeys(const IRowSource& ASource) {
    for (auto& [Source, Keys] : FKeys)
      if (Source == &ASource) return Keys;
    std::vector<std::string> Keys;
    for (int I = 0; I < ASource.FieldCount(); ++I) {
      std::string Key;
      AppendJsonString(Key, JsonMemberName(ASource.Field(I).Name));
      Key += ':';
      Keys.push_back(std::move(Key));
    }
    FKeys.emplace_back(&ASource, std::move(Keys));
    return FKeys.back().second;
  }

  std::string DetailName(const IRowSource& ADetail) {
    if (!ADetail.Name().empty()) return DetailArrayName(ADetail.Name());
    for (auto& [Source, Name] : FUnnamed)
      if (Source == &ADetail) return Name;
    FUnnamed.emplace_back(&ADetail,
                          "dataset_name_not_defined_" + std::to_string(FUnnamed.size() + 1));
    return FUnnamed.back().second;
  }

  std::string& FOut;
  std::vector<std::pair<const IRowSource*, std::string>> FUnnamed;
  // A deque keeps references to earlier entries valid while details add theirs.
  std::deque<std::pair<const IRowSource*, std::vector<std::string>>> FKeys;
};

// Length of the well-formed UTF-8 sequence at the start of AText, 0 when it is not one.
std::size_t Utf8SequenceLength(std::string_view AText) {
  const auto Byte = [&](std::size_t I) { return static_cast<unsigned char>(AText[I]); };
  const unsigned char Lead = Byte(0);
  std::size_t Length;
  unsigned char Low = 0x80, High = 0xBF;  // range of the second byte
  if (Lead >= 0xC2 && Lead <= 0xDF)
    Length = 2;
  else if (Lead >= 0xE0 && Lead <= 0xEF) {
    Length = 3;
    if (Lead == 0xE0) Low = 0xA0;   // overlong
    if (Lead == 0xED) High = 0x9F;  // surrogates
  } else if (Lead >= 0xF0 && Lead <= 0xF4) {
    Length = 4;
    if (Lead == 0xF0) Low = 0x90;   // overlong
    if (Lead == 0xF4) High = 0x8F;  // above U+10FFFF
  } else
    return 0;
  if (AText.size() < Length || Byte(1) < Low || Byte(1) > High) return 0;
  for (std::size_t I = 2; I < Length; ++I)
    if (Byte(I) < 0x80 || Byte(I) > 0xBF) return 0;
  return Length;
}

}  // namespace

std::string JsonMemberName(std::string_view AFieldName) {
  std::string Name;
  Name.reserve(AFieldName.size());
  for (char C : AFieldName) {
    if (C == ' ') continue;
    Name += (C >= 'A' && C <= 'Z') ? char(C - 'A' + 'a') : C;
  }
  return Name;
}

std::string DetailArrayName(std::string_view ADataSetName) {
  if (ADataSetName.starts_with("mt"))
    ADataSetName.remove_prefix(2);
  else if (ADataSetName.starts_with("qry"))
    ADataSetName.remove_prefix(3);
  return JsonMemberName(ADataSetName);
}

void AppendJsonString(std::string& AOut, std::string_view AText) {
  static constexpr char Hex[] = "0123456789abcdef";
  AOut += '"';
  while (!AText.empty()) {
    const unsigned char C = AText.front();
    if (C >= 0x80) {
      const std::size_t Length = Utf8SequenceLength(AText);
      if (Length == 0) {
        AOut += "\xEF\xBF\xBD";  // a byte that is no UTF-8 becomes U+FFFD
        AText.remove_prefix(1);
      } else {
        AOut.append(AText.substr(0, Length));
        AText.remove_prefix(Length);
      }
      continue;
    }
    switch (C) {
      case '"':
        AOut += "\\\"";
        break;
      case '\\':
        AOut += "\\\\";
        break;
      case '\b':
        AOut += "\\b";
        break;
      case '\f':
        AOut += "\\f";
        break;
      case '\n':
        AOut += "\\n";
        break;
      case '\r':
        AOut += "\\r";
        break;
      case '\t':
        AOut += "\\t";
        break;
      default:
        if (C < 0x20) {
          AOut += "\\u00";
          AOut += Hex[C >> 4];
          AOut += Hex[C & 0x0F];
        } else
          AOut += char(C);
    }
    AText.remove_prefix(1);
  }
  AOut += '"';
}

void AppendJsonNumber(std::string& AOut, double AValue) {
  if (!std::isfinite(AValue)) {
    AOut += "null";  // JSON has no infinities or NaN
    return;
  }
  char Buffer[32];
  auto [End, Error] = std::to_chars(Buffer, Buffer + sizeof Buffer, AValue);
  (void)Error;
  AOut.append(Buffer, End);
}

void AppendDate(std::string& AOut, const TDate& ADate) {
  AppendDigits(AOut, ADate.Year, 4);
  AOut += '-';
  AppendDigits(AOut, ADate.Month, 2);
  AOut += '-';
  AppendDigits(AOut, ADate.Day, 2);
}

void AppendTime(std::string& AOut, const TTime& ATime) {
  AppendDigits(AOut, ATime.Hour, 2);
  AOut += ':';
  AppendDigits(AOut, ATime.Minute, 2);
  AOut += ':';
  AppendDigits(AOut, ATime.Second, 2);
  AOut += '.';
  AppendDigits(AOut, ATime.Millisecond, 3);
}

void AppendDateTime(std::string& AOut, const TDateTime& AValue) {
  AppendDate(AOut, AValue.Date);
  AOut += 'T';
  AppendTime(AOut, AValue.Time);
  AOut += 'Z';
}

void ToJsonArray(IRowSource& ASource, std::string& AOut) {
  TWriter(AOut).Array(ASource);
}

void ToJsonObject(IRowSource& ASource, std::string& AOut) {
  if (ASource.Eof())
    AOut += "{}";
  else
    TWriter(AOut).Record(ASource);
}

}  // namespace vorn::platform
