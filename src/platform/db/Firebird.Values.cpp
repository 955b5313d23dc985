#include "Firebird.Values.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>

namespace vorn::platform {

using namespace Firebird;

namespace {

constexpr unsigned KOctets = 1;  // character set of binary text columns
constexpr unsigned KMaxVarying = 32765;

template <typename T>
T Load(const unsigned char* AData) {
  T Value;
  std::memcpy(&Value, AData, sizeof(T));
  return Value;
}

template <typename T>
void Store(unsigned char* AData, T AValue) {
  std::memcpy(AData, &AValue, sizeof(T));
}

// An integer divided by an exact power of ten gives the double nearest the decimal value;
// multiplying by the inexact 10^scale does not (113 * 0.01 is 1.1300000000000001).
double Scaled(std::int64_t AValue, int AScale) {
  static constexpr double KPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                                       1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
  const auto Digits = static_cast<std::size_t>(-AScale);
  const double Divisor = Digits < std::size(KPowers) ? KPowers[Digits] : std::pow(10.0, -AScale);
  return static_cast<double>(AValue) / Divisor;
}

TDate DecodeDate(ISC_DATE ADate) {
  unsigned Y = 0, M = 0, D = 0;
  TFbClient::Instance().Util()->decodeDate(ADate, &Y, &M, &D);
  return {static_cast<int>(Y), static_cast<int>(M), static_cast<int>(D)};
}

// Firebird keeps times in 1/10000 s; the layer keeps milliseconds.
TTime DecodeTime(ISC_TIME ATime) {
  unsigned H = 0, M = 0, S = 0, F = 0;
  TFbClient::Instance().Util()->decodeTime(ATime, &H, &M, &S, &F);
  return {static_cast<int>(H), static_cast<int>(M), static_cast<int>(S), static_cast<int>(F / 10)};
}

ISC_DATE EncodeDate(const TDate& ADate) {
  return TFbClient::Instance().Util()->encodeDate(static_cast<unsigned>(ADate.Year),
                                                  static_cast<unsigned>(ADate.Month),
                                                  static_cast<unsigned>(ADate.Day));
}

ISC_TIME EncodeTime(const TTime& ATime) {
  return TFbClient::Instance().Util()->encodeTime(
      static_cast<unsigned>(ATime.Hour), static_cast<unsigned>(ATime.Minute),
      static_cast<unsigned>(ATime.Second), static_cast<unsigned>(ATime.Millisecond) * 10);
}

std::string ReadBlob(ISC_QUAD AId, const TFbContext& AContext) {
  TFbStatus Status;
  TFbHandle<IBlob> Blob(
      AContext.Attachment->openBlob(&Status, AContext.Transaction, &AId, 0, nullptr));
  std::string Data;
  char Chunk[32768];
  for (;;) {
    unsigned Got = 0;
    const int Result = Blob->getSegment(&Status, sizeof Chunk, Chunk, &Got);
    if (Result == IStatus::RESULT_NO_DATA) break;
    Data.append(Chunk, Got);
  }
  Blob->close(&Status);
  Blob.Release();
  return Data;
}

ISC_QUAD WriteBlob(const std::string& AData, const TFbContext& AContext) {
  TFbStatus Status;
  ISC_QUAD Id{};
  TFbHandle<IBlob> Blob(
      AContext.Attachment->createBlob(&Status, AContext.Transaction, &Id, 0, nullptr));
  for (std::size_t Done = 0; Done < AData.size(); Done += 32768) {
    const auto Part = std::min<std::size_t>(32768, AData.size() - Done);
    Blob->putSegment(&Status, static_cast<unsigned>(Part), AData.data() + Done);
  }
  Blob->close(&Status);
  Blob.Release();
  return Id;
}

std::string TrimRight(std::string AText) {
  AText.erase(AText.find_last_not_of(' ') + 1);
  return AText;
}

}  // namespace

TFieldDef TFbColumn::Def() const {
  TFieldDef Result;
  Result.Name = Alias;
  Result.Origin = Relation.empty() || Field.empty() ? Field : Relation + "." + Field;
  Result.Required = !Nullable;
  const unsigned CharBytes = Charset == 4 ? 4 : (Charset == 3 ? 3 : 1);
  switch (Type) {
    case SQL_TEXT:
      Result.DataType = Charset == KOctets ? TFieldType::ftBytes : TFieldType::ftFixedChar;
      Result.Size = static_cast<int>(Length / CharBytes);
      break;
    case SQL_VARYING:
      Result.DataType = Charset == KOctets ? TFieldType::ftVarBytes : TFieldType::ftString;
      Result.Size = static_cast<int>(Length / CharBytes);
      break;
    case SQL_SHORT:
      Result.DataType = Scale < 0 ? TFieldType::ftFMTBcd : TFieldType::ftSmallint;
      break;
    case SQL_LONG:
      Result.DataType = Scale < 0 ? TFieldType::ftFMTBcd : TFieldType::ftInteger;
      break;
    case SQL_INT64:
      Result.DataType = Scale < 0 ? TFieldType::ftFMTBcd : TFieldType::ftLargeint;
      break;
    case SQL_FLOAT:
      Result.DataType = TFieldType::ftSingle;
      break;
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      Result.DataType = TFieldType::ftFloat;
      break;
    case SQL_TYPE_DATE:
      Result.DataType = TFieldType::ftDate;
      break;
    case SQL_TYPE_TIME:
      Result.DataType = TFieldType::ftTime;
      break;
    case SQL_TIMESTAMP:
      Result.DataType = TFieldType::ftTimeStamp;
      break;
    case SQL_BOOLEAN:
      Result.DataType = TFieldType::ftBoolean;
      break;
    case SQL_BLOB:
      Result.DataType = SubType == 1 ? TFieldType::ftMemo : TFieldType::ftBlob;
      break;
    default:
      Result.DataType = TFieldType::ftUnknown;
  }
  return Result;
}

std::vector<TFbColumn> DescribeColumns(IMessageMetadata* AMeta) {
  std::vector<TFbColumn> Result;
  if (!AMeta) return Result;
  TFbStatus Status;
  const unsigned Count = AMeta->getCount(&Status);
  for (unsigned I = 0; I < Count; ++I) {
    TFbColumn Column;
    Column.Alias = AMeta->getAlias(&Status, I);
    Column.Field = AMeta->getField(&Status, I);
    Column.Relation = AMeta->getRelation(&Status, I);
    Column.Type = AMeta->getType(&Status, I) & ~1u;
    Column.SubType = AMeta->getSubType(&Status, I);
    Column.Length = AMeta->getLength(&Status, I);
    Column.Scale = AMeta->getScale(&Status, I);
    Column.Charset = AMeta->getCharSet(&Status, I) & 0xFF;
    Column.Offset = AMeta->getOffset(&Status, I);
    Column.NullOffset = AMeta->getNullOffset(&Status, I);
    Column.Nullable = AMeta->isNullable(&Status, I) != 0;
    Result.push_back(std::move(Column));
  }
  return Result;
}

TValue ReadColumn(const TFbColumn& AColumn, const unsigned char* ABuffer,
                  const TFbContext& AContext) {
  if (Load<std::int16_t>(ABuffer + AColumn.NullOffset) != 0) return {};
  const unsigned char* Data = ABuffer + AColumn.Offset;
  switch (AColumn.Type) {
    case SQL_TEXT: {
      const auto* Chars = reinterpret_cast<const char*>(Data);
      if (AColumn.Charset == KOctets) return TBytes{std::string(Chars, AColumn.Length)};
      return TrimRight(AContext.Charset->ToUtf8(std::string_view(Chars, AColumn.Length)));
    }
    case SQL_VARYING: {
      const auto Length = Load<std::uint16_t>(Data);
      const auto* Chars = reinterpret_cast<const char*>(Data + 2);
      if (AColumn.Charset == KOctets) return TBytes{std::string(Chars, Length)};
      return AContext.Charset->ToUtf8(std::string_view(Chars, Length));
    }
    case SQL_SHORT: {
      const auto Value = Load<std::int16_t>(Data);
      if (AColumn.Scale < 0) return Scaled(Value, AColumn.Scale);
      return std::int32_t{Value};
    }
    case SQL_LONG: {
      const auto Value = Load<std::int32_t>(Data);
      if (AColumn.Scale < 0) return Scaled(Value, AColumn.Scale);
      return Value;
    }
    case SQL_INT64: {
      const auto Value = Load<std::int64_t>(Data);
      if (AColumn.Scale < 0) return Scaled(Value, AColumn.Scale);
      return Value;
    }
    case SQL_FLOAT:
      return static_cast<double>(Load<float>(Data));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return Load<double>(Data);
    case SQL_TYPE_DATE:
      return DecodeDate(Load<ISC_DATE>(Data));
    case SQL_TYPE_TIME:
      return DecodeTime(Load<ISC_TIME>(Data));
    case SQL_TIMESTAMP: {
      const auto Stamp = Load<ISC_TIMESTAMP>(Data);
      return TDateTime{DecodeDate(Stamp.timestamp_date), DecodeTime(Stamp.timestamp_time)};
    }
    case SQL_BOOLEAN:
      return Load<unsigned char>(Data) != 0;
    case SQL_BLOB: {
      auto Content = ReadBlob(Load<ISC_QUAD>(Data), AContext);
      if (AColumn.SubType == 1) return AContext.Charset->ToUtf8(Content);
      return TBytes{std::move(Content)};
    }
    case SQL_NULL:
      return {};
    default:
      throw EDatabaseError("Column " + AColumn.Alias + " has a type the layer cannot read (" +
                           std::to_string(AColumn.Type) + ")");
  }
}

namespace {

// The message type a value travels in.
void DescribeInput(IMetadataBuilder* ABuilder, unsigned AIndex, const TFbColumn& ADescribed,
                   const TValue& AValue, const std::string& AWire, unsigned ACharset) {
  TFbStatus Status;
  const auto Set = [&](unsigned AType, unsigned ALength) {
    ABuilder->setType(&Status, AIndex, AType | 1u);
    ABuilder->setLength(&Status, AIndex, ALength);
    ABuilder->setScale(&Status, AIndex, 0);
  };
  if (std::holds_alternative<bool>(AValue)) return Set(SQL_BOOLEAN, 1);
  if (std::holds_alternative<std::int32_t>(AValue)) return Set(SQL_LONG, 4);
  if (std::holds_alternative<std::int64_t>(AValue)) return Set(SQL_INT64, 8);
  if (std::holds_alternative<double>(AValue)) return Set(SQL_DOUBLE, 8);
  if (std::holds_alternative<TDate>(AValue)) return Set(SQL_TYPE_DATE, sizeof(ISC_DATE));
  if (std::holds_alternative<TTime>(AValue)) return Set(SQL_TYPE_TIME, sizeof(ISC_TIME));
  if (std::holds_alternative<TDateTime>(AValue)) return Set(SQL_TIMESTAMP, sizeof(ISC_TIMESTAMP));
  if (std::holds_alternative<std::string>(AValue) || std::holds_alternative<TBytes>(AValue)) {
    if (ADescribed.Type == SQL_BLOB) {
      Set(SQL_BLOB, sizeof(ISC_QUAD));
      ABuilder->setSubType(&Status, AIndex, ADescribed.SubType);
      return;
    }
    if (AWire.size() > KMaxVarying)
      throw EDatabaseError("A parameter value of " + std::to_string(AWire.size()) +
                           " bytes is too long for a text parameter");
    Set(SQL_VARYING, static_cast<unsigned>(std::max<std::size_t>(1, AWire.size())));
    const bool Binary = std::holds_alternative<TBytes>(AValue) || ADescribed.Charset == KOctets;
    ABuilder->setCharSet(&Status, AIndex, Binary ? KOctets : ACharset);
  }
  // A null keeps the described type: only its null flag is sent.
}

void WriteInput(unsigned char* ABuffer, const TFbColumn& AColumn, const TValue& AValue,
                const std::string& AWire, const TFbContext& AContext) {
  Store<std::int16_t>(ABuffer + AColumn.NullOffset, IsNull(AValue) ? -1 : 0);
  unsigned char* Data = ABuffer + AColumn.Offset;
  if (IsNull(AValue)) return;
  if (const auto* V = std::get_if<bool>(&AValue)) return Store<unsigned char>(Data, *V ? 1 : 0);
  if (const auto* V = std::get_if<std::int32_t>(&AValue)) return Store(Data, *V);
  if (const auto* V = std::get_if<std::int64_t>(&AValue)) return Store(Data, *V);
  if (const auto* V = std::get_if<double>(&AValue)) return Store(Data, *V);
  if (const auto* V = std::get_if<TDate>(&AValue)) return Store(Data, EncodeDate(*V));
  if (const auto* V = std::get_if<TTime>(&AValue)) return Store(Data, EncodeTime(*V));
  if (const auto* V = std::get_if<TDateTime>(&AValue))
    return Store(Data, ISC_TIMESTAMP{EncodeDate(V->Date), EncodeTime(V->Time)});
  if (AColumn.Type == SQL_BLOB) return Store(Data, WriteBlob(AWire, AContext));
  Store(Data, static_cast<std::uint16_t>(AWire.size()));
  std::memcpy(Data + 2, AWire.data(), AWire.size());
}

// The bytes a text or binary value travels as: text in the connection's character set.
std::string WireText(const TValue& AValue, const TFbColumn& ADescribed,
                     const TFbContext& AContext) {
  if (const auto* Bytes = std::get_if<TBytes>(&AValue)) return Bytes->Data;
  const auto* Text = std::get_if<std::string>(&AValue);
  if (!Text) return "";
  if (ADescribed.Charset == KOctets || (ADescribed.Type == SQL_BLOB && ADescribed.SubType != 1))
    return *Text;
  return AContext.Charset->FromUtf8(*Text);
}

}  // namespace

TFbInput BuildInput(IMessageMetadata* ADescribed, const std::vector<const TValue*>& AValues,
                    const TFbContext& AContext) {
  TFbInput Input;
  if (!ADescribed) return Input;
  auto Described = DescribeColumns(ADescribed);
  if (Described.size() != AValues.size())
    throw EDatabaseError("The statement expects " + std::to_string(Described.size()) +
                         " parameters, " + std::to_string(AValues.size()) + " were given");
  if (Described.empty()) return Input;
  std::vector<std::string> Wire(AValues.size());
  TFbStatus Status;
  TFbHandle<IMetadataBuilder> Builder(ADescribed->getBuilder(&Status));
  for (unsigned I = 0; I < AValues.size(); ++I) {
    Wire[I] = WireText(*AValues[I], Described[I], AContext);
    DescribeInput(Builder.Get(), I, Described[I], *AValues[I], Wire[I], AContext.Charset->Id());
  }
  Input.Meta = TFbHandle<IMessageMetadata>(Builder->getMetadata(&Status));
  Input.Buffer.assign(Input.Meta->getMessageLength(&Status), 0);
  const auto Final = DescribeColumns(Input.Meta.Get());
  for (unsigned I = 0; I < AValues.size(); ++I)
    WriteInput(Input.Buffer.data(), Final[I], *AValues[I], Wire[I], AContext);
  return Input;
}

// ---- Declared field types ----

namespace {

[[noreturn]] void CannotConvert(const std::string& AFieldName, TFieldType AType) {
  throw EDatabaseError("Cannot convert the value of field '" + AFieldName + "' to " +
                       std::string(FieldTypeName(AType)));
}

std::string TwoDigits(int AValue) {
  char Buffer[16];
  std::snprintf(Buffer, sizeof Buffer, "%02d", AValue);
  return Buffer;
}

std::string AsText(const TValue& AValue) {
  if (const auto* V = std::get_if<std::string>(&AValue)) return *V;
  if (const auto* V = std::get_if<bool>(&AValue)) return *V ? "True" : "False";
  if (const auto* V = std::get_if<std::int32_t>(&AValue)) return std::to_string(*V);
  if (const auto* V = std::get_if<std::int64_t>(&AValue)) return std::to_string(*V);
  if (const auto* V = std::get_if<double>(&AValue)) {
    char Buffer[64];
    std::snprintf(Buffer, sizeof Buffer, "%.15g", *V);
    return Buffer;
  }
  if (const auto* V = std::get_if<TBytes>(&AValue)) return V->Data;
  const auto Date = [](const TDate& D) {
    return std::to_string(D.Year) + "-" + TwoDigits(D.Month) + "-" + TwoDigits(D.Day);
  };
  const auto Time = [](const TTime& T) {
    return TwoDigits(T.Hour) + ":" + TwoDigits(T.Minute) + ":" + TwoDigits(T.Second);
  };
  if (const auto* V = std::get_if<TDate>(&AValue)) return Date(*V);
  if (const auto* V = std::get_if<TTime>(&AValue)) return Time(*V);
  if (const auto* V = std::get_if<TDateTime>(&AValue)) return Date(V->Date) + " " + Time(V->Time);
  return "";
}

bool AsInt64(const TValue& AValue, std::int64_t& AOut) {
  if (const auto* V = std::get_if<std::int32_t>(&AValue)) return AOut = *V, true;
  if (const auto* V = std::get_if<std::int64_t>(&AValue)) return AOut = *V, true;
  if (const auto* V = std::get_if<bool>(&AValue)) return AOut = *V ? 1 : 0, true;
  if (const auto* V = std::get_if<double>(&AValue)) {
    if (!std::isfinite(*V) || std::fabs(*V) > 9.2e18) return false;
    return AOut = static_cast<std::int64_t>(std::llround(*V)), true;
  }
  if (const auto* V = std::get_if<std::string>(&AValue)) {
    const auto* End = V->data() + V->size();
    return std::from_chars(V->data(), End, AOut).ptr == End && !V->empty();
  }
  return false;
}

bool AsDouble(const TValue& AValue, double& AOut) {
  if (const auto* V = std::get_if<double>(&AValue)) return AOut = *V, true;
  if (const auto* V = std::get_if<std::string>(&AValue)) {
    const auto* End = V->data() + V->size();
    return std::from_chars(V->data(), End, AOut).ptr == End && !V->empty();
  }
  std::int64_t Whole = 0;
  if (!AsInt64(AValue, Whole)) return false;
  AOut = static_cast<double>(Whole);
  return true;
}

}  // namespace

TValue ConvertValue(const TValue& AValue, TFieldType AType, const std::string& AFieldName) {
  if (IsNull(AValue)) return {};
  switch (AType) {
    case TFieldType::ftString:
    case TFieldType::ftWideString:
    case TFieldType::ftMemo:
    case TFieldType::ftWideMemo:
    case TFieldType::ftGuid:
      return AsText(AValue);
    case TFieldType::ftFixedChar:
      return TrimRight(AsText(AValue));
    case TFieldType::ftSmallint:
    case TFieldType::ftShortint:
    case TFieldType::ftByte:
    case TFieldType::ftWord:
    case TFieldType::ftInteger:
    case TFieldType::ftAutoInc: {
      std::int64_t Value = 0;
      if (!AsInt64(AValue, Value) || Value < std::numeric_limits<std::int32_t>::min() ||
          Value > std::numeric_limits<std::int32_t>::max())
        CannotConvert(AFieldName, AType);
      return static_cast<std::int32_t>(Value);
    }
    case TFieldType::ftLongWord:
    case TFieldType::ftLargeint: {
      std::int64_t Value = 0;
      if (!AsInt64(AValue, Value)) CannotConvert(AFieldName, AType);
      return Value;
    }
    case TFieldType::ftFloat:
    case TFieldType::ftSingle:
    case TFieldType::ftExtended:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd: {
      double Value = 0;
      if (!AsDouble(AValue, Value)) CannotConvert(AFieldName, AType);
      return Value;
    }
    case TFieldType::ftBoolean: {
      if (const auto* V = std::get_if<bool>(&AValue)) return *V;
      if (const auto* V = std::get_if<std::string>(&AValue)) {
        if (*V == "S" || *V == "T" || *V == "1" || *V == "True" || *V == "true") return true;
        if (*V == "N" || *V == "F" || *V == "0" || *V == "False" || *V == "false") return false;
        CannotConvert(AFieldName, AType);
      }
      std::int64_t Value = 0;
      if (!AsInt64(AValue, Value)) CannotConvert(AFieldName, AType);
      return Value != 0;
    }
    case TFieldType::ftDate:
      if (const auto* V = std::get_if<TDateTime>(&AValue)) return V->Date;
      if (std::holds_alternative<TDate>(AValue)) return AValue;
      CannotConvert(AFieldName, AType);
    case TFieldType::ftTime:
      if (const auto* V = std::get_if<TDateTime>(&AValue)) return V->Time;
      if (std::holds_alternative<TTime>(AValue)) return AValue;
      CannotConvert(AFieldName, AType);
    case TFieldType::ftDateTime:
    case TFieldType::ftTimeStamp:
      if (const auto* V = std::get_if<TDate>(&AValue)) return TDateTime{*V, TTime{}};
      if (std::holds_alternative<TDateTime>(AValue)) return AValue;
      CannotConvert(AFieldName, AType);
    case TFieldType::ftBytes:
    case TFieldType::ftVarBytes:
    case TFieldType::ftBlob:
      if (const auto* V = std::get_if<std::string>(&AValue)) return TBytes{*V};
      if (std::holds_alternative<TBytes>(AValue)) return AValue;
      CannotConvert(AFieldName, AType);
    case TFieldType::ftUnknown:
      return AValue;
  }
  return AValue;
}

}  // namespace vorn::platform
