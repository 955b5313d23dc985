/*
 * Moves values between Firebird message buffers and TValue. DescribeColumns turns metadata into
 * column records, and ReadColumn follows their offsets to decode a row. Parameters take two passes
 * in BuildInput: the first declares a type for each value on a metadata builder, the second writes
 * the values at the offsets of the metadata built from it. WidenedMarkers supplies casts for text
 * that would not fit its described parameter, and ConvertValue turns a value into a declared field
 * type. Text is UTF-8 on this side and in the connection's character set on the wire.
 */
#include "Firebird.Values.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>

namespace vorn::platform {

using namespace Firebird;

namespace {

constexpr unsigned kOctets = 1;  // character set of binary text columns
// Counted in bytes, not characters; the two-byte length prefix comes on top.
constexpr unsigned kMaxVarying = 32765;

// Fields sit at byte offsets in a plain byte buffer; memcpy reads them without breaking alignment
// or aliasing rules.
template <typename T>
T Load(const unsigned char* AData) {
  T value;
  std::memcpy(&value, AData, sizeof(T));
  return value;
}

// The argument's type decides how many bytes are written, so callers name T where the expression
// would otherwise deduce int.
template <typename T>
void Store(unsigned char* AData, T AValue) {
  std::memcpy(AData, &AValue, sizeof(T));
}

// An integer divided by an exact power of ten gives the double nearest the decimal value;
// multiplying by the inexact 10^scale does not (113 * 0.01 is 1.1300000000000001).
double Scaled(std::int64_t AValue, int AScale) {
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                                       1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
  // Callers pass a negative scale: 12345 with scale -2 gives digits 2, divisor 100 and the result
  // 123.45. Powers beyond the table come from std::pow.
  const auto digits = static_cast<std::size_t>(-AScale);
  const double divisor = digits < std::size(kPowers) ? kPowers[digits] : std::pow(10.0, -AScale);
  return static_cast<double>(AValue) / divisor;
}

std::string ReadBlob(ISC_QUAD AId, const TFbContext& AContext) {
  TFbStatus status(*AContext.Client);
  TFbHandle<IBlob> blob(*AContext.Client, AContext.Attachment->openBlob(
                                              &status, AContext.Transaction, &AId, 0, nullptr));
  std::string data;
  char chunk[32768];
  for (;;) {
    unsigned got = 0;
    // A segment longer than the chunk arrives in several pieces; each result other than "no data"
    // is appended, so the pieces join up again.
    const int result = blob->getSegment(&status, sizeof chunk, chunk, &got);
    if (result == IStatus::RESULT_NO_DATA) break;
    data.append(chunk, got);
  }
  // Closed by hand so that a failure throws, where the handle would swallow it. Release comes
  // after, because a successful close has already consumed the interface; if close throws, the
  // handle still owns it.
  blob->close(&status);
  blob.Release();
  return data;
}

ISC_QUAD WriteBlob(const std::string& AData, const TFbContext& AContext) {
  TFbStatus status(*AContext.Client);
  ISC_QUAD id{};
  TFbHandle<IBlob> blob(*AContext.Client, AContext.Attachment->createBlob(
                                              &status, AContext.Transaction, &id, 0, nullptr));
  // 70000 bytes go out as 32768, 32768 and 4464. Empty data skips the loop and still yields a
  // valid, empty blob.
  for (std::size_t done = 0; done < AData.size(); done += 32768) {
    const auto part = std::min<std::size_t>(32768, AData.size() - done);
    blob->putSegment(&status, static_cast<unsigned>(part), AData.data() + done);
  }
  // The blob is complete only once closed, so a failure here has to throw before the id is put
  // into a message.
  blob->close(&status);
  blob.Release();
  return id;
}

std::string TrimRight(std::string AText) {
  // For an empty or all-blank text find_last_not_of gives npos, and npos + 1 wraps to 0, so the
  // whole text is erased. Only spaces count, not tabs.
  AText.erase(AText.find_last_not_of(' ') + 1);
  return AText;
}

}  // namespace

TFieldDef TFbColumn::Def() const {
  TFieldDef result;
  result.Name = Alias;
  // A computed column has no relation; its origin is then the bare field name, which may be empty.
  result.Origin = Relation.empty() || Field.empty() ? Field : Relation + "." + Field;
  result.Required = !Nullable;
  // Length is in bytes and Size in characters: a varchar(20) in character set 4 has Length 80, and
  // 80 / 4 gives Size 20.
  const unsigned charBytes = Charset == 4 ? 4 : (Charset == 3 ? 3 : 1);
  switch (Type) {
    case SQL_TEXT:
      result.DataType = Charset == kOctets ? TFieldType::ftBytes : TFieldType::ftFixedChar;
      result.Size = static_cast<int>(Length / charBytes);
      break;
    case SQL_VARYING:
      result.DataType = Charset == kOctets ? TFieldType::ftVarBytes : TFieldType::ftString;
      result.Size = static_cast<int>(Length / charBytes);
      break;
    case SQL_SHORT:
      // A negative scale marks an integer that stores a decimal, so the three integer types report
      // ftFMTBcd then, although ReadColumn delivers such a value as a double.
      result.DataType = Scale < 0 ? TFieldType::ftFMTBcd : TFieldType::ftSmallint;
      break;
    case SQL_LONG:
      result.DataType = Scale < 0 ? TFieldType::ftFMTBcd : TFieldType::ftInteger;
      break;
    case SQL_INT64:
      result.DataType = Scale < 0 ? TFieldType::ftFMTBcd : TFieldType::ftLargeint;
      break;
    case SQL_FLOAT:
      result.DataType = TFieldType::ftSingle;
      break;
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      result.DataType = TFieldType::ftFloat;
      break;
    case SQL_TYPE_DATE:
      result.DataType = TFieldType::ftDate;
      break;
    case SQL_TYPE_TIME:
      result.DataType = TFieldType::ftTime;
      break;
    case SQL_TIMESTAMP:
      result.DataType = TFieldType::ftTimeStamp;
      break;
    case SQL_BOOLEAN:
      result.DataType = TFieldType::ftBoolean;
      break;
    case SQL_BLOB:
      // Subtype 1 is text; all other subtypes count as binary here, and ReadColumn draws the same
      // line.
      result.DataType = SubType == 1 ? TFieldType::ftMemo : TFieldType::ftBlob;
      break;
    default:
      result.DataType = TFieldType::ftUnknown;
  }
  return result;
}

namespace {

// The day ISC_DATE counts from: day 0 of the Modified Julian Day.
constexpr std::chrono::sys_days kDateEpoch = std::chrono::year_month_day{
    std::chrono::year{1858}, std::chrono::November, std::chrono::day{17}};
// ISC_TIME counts ten-thousandths of a second since midnight.
constexpr std::int64_t kTimeUnitsPerSecond = 10000;

}  // namespace

TDate DecodeDate(ISC_DATE ADate) {
  // Day 40587, for example, comes out as 1970-01-01; negative counts reach dates before the epoch.
  const std::chrono::year_month_day date{kDateEpoch + std::chrono::days{ADate}};
  return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
          static_cast<int>(static_cast<unsigned>(date.day()))};
}

ISC_DATE EncodeDate(const TDate& ADate) {
  const std::chrono::year_month_day date{std::chrono::year{ADate.Year},
                                         std::chrono::month{static_cast<unsigned>(ADate.Month)},
                                         std::chrono::day{static_cast<unsigned>(ADate.Day)}};
  // With a valid year and month, a day past the month's end counts on into the next month: 31
  // April encodes as 1 May.
  return static_cast<ISC_DATE>((std::chrono::sys_days{date} - kDateEpoch).count());
}

TTime DecodeTime(ISC_TIME ATime) {
  // 452967890 splits into 45296 seconds and 7890 units, which is 12:34:56 and 789 milliseconds.
  // The last digit, tenths of a millisecond, is dropped, so a decoded time may not encode back to
  // the same number.
  const auto seconds = static_cast<std::int64_t>(ATime) / kTimeUnitsPerSecond;
  const auto units = static_cast<std::int64_t>(ATime) % kTimeUnitsPerSecond;
  return {static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
          static_cast<int>(seconds % 60), static_cast<int>(units / 10)};
}

ISC_TIME EncodeTime(const TTime& ATime) {
  // The 60LL carries the sum in 64 bits before it is narrowed to ISC_TIME.
  const std::int64_t seconds = (ATime.Hour * 60LL + ATime.Minute) * 60 + ATime.Second;
  return static_cast<ISC_TIME>(seconds * kTimeUnitsPerSecond + ATime.Millisecond * 10LL);
}

std::vector<TFbColumn> DescribeColumns(const TFbClient& AClient, IMessageMetadata* AMeta) {
  std::vector<TFbColumn> result;
  // No metadata means no columns, not an error.
  if (!AMeta) return result;
  TFbStatus status(AClient);
  const unsigned count = AMeta->getCount(&status);
  for (unsigned i = 0; i < count; ++i) {
    TFbColumn column;
    column.Alias = AMeta->getAlias(&status, i);
    column.Field = AMeta->getField(&status, i);
    column.Relation = AMeta->getRelation(&status, i);
    // The lowest bit of the type only says whether nulls are allowed; with it cleared, Type can be
    // compared with the SQL_ constants.
    column.Type = AMeta->getType(&status, i) & ~1u;
    column.SubType = AMeta->getSubType(&status, i);
    column.Length = AMeta->getLength(&status, i);
    column.Scale = AMeta->getScale(&status, i);
    // The low byte is the character set and the rest the collation, which would spoil the
    // comparisons with kOctets, 3 and 4.
    column.Charset = AMeta->getCharSet(&status, i) & 0xFF;
    // Offsets hold only for a buffer laid out by this same metadata; BuildInput describes its
    // rebuilt message again for that reason.
    column.Offset = AMeta->getOffset(&status, i);
    column.NullOffset = AMeta->getNullOffset(&status, i);
    column.Nullable = AMeta->isNullable(&status, i) != 0;
    result.push_back(std::move(column));
  }
  return result;
}

TValue ReadColumn(const TFbColumn& AColumn, const unsigned char* ABuffer,
                  const TFbContext& AContext) {
  // The null flag comes first, because the data bytes of a null mean nothing. A null is returned
  // as an empty TValue whatever the column type.
  if (Load<std::int16_t>(ABuffer + AColumn.NullOffset) != 0) return {};
  const unsigned char* data = ABuffer + AColumn.Offset;
  switch (AColumn.Type) {
    case SQL_TEXT: {
      const auto* chars = reinterpret_cast<const char*>(data);
      // Binary columns keep their full length, since a trailing blank or zero may be content.
      if (AColumn.Charset == kOctets) return TBytes{std::string(chars, AColumn.Length)};
      // A fixed char column fills its whole Length with blanks, so the padding is cut off, and
      // with it any blanks the stored text ended in.
      return TrimRight(AContext.Charset->ToUtf8(std::string_view(chars, AColumn.Length)));
    }
    case SQL_VARYING: {
      // A varying field is a two-byte length followed by the text; bytes after that length are
      // leftovers, not data.
      const auto length = Load<std::uint16_t>(data);
      const auto* chars = reinterpret_cast<const char*>(data + 2);
      if (AColumn.Charset == kOctets) return TBytes{std::string(chars, length)};
      return AContext.Charset->ToUtf8(std::string_view(chars, length));
    }
    case SQL_SHORT: {
      const auto value = Load<std::int16_t>(data);
      // Stored 1234 with scale -2 becomes the double 12.34; unscaled values stay integers.
      if (AColumn.Scale < 0) return Scaled(value, AColumn.Scale);
      return std::int32_t{value};
    }
    case SQL_LONG: {
      const auto value = Load<std::int32_t>(data);
      if (AColumn.Scale < 0) return Scaled(value, AColumn.Scale);
      return value;
    }
    case SQL_INT64: {
      const auto value = Load<std::int64_t>(data);
      if (AColumn.Scale < 0) return Scaled(value, AColumn.Scale);
      return value;
    }
    case SQL_FLOAT:
      return static_cast<double>(Load<float>(data));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return Load<double>(data);
    case SQL_TYPE_DATE:
      return DecodeDate(Load<ISC_DATE>(data));
    case SQL_TYPE_TIME:
      return DecodeTime(Load<ISC_TIME>(data));
    case SQL_TIMESTAMP: {
      const auto stamp = Load<ISC_TIMESTAMP>(data);
      return TDateTime{DecodeDate(stamp.timestamp_date), DecodeTime(stamp.timestamp_time)};
    }
    case SQL_BOOLEAN:
      return Load<unsigned char>(data) != 0;
    case SQL_BLOB: {
      // The row holds just the blob's id. Fetching the content takes further calls in the
      // context's transaction, so that must still be active when the row is read.
      auto content = ReadBlob(Load<ISC_QUAD>(data), AContext);
      if (AColumn.SubType == 1) return AContext.Charset->ToUtf8(content);
      return TBytes{std::move(content)};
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
void DescribeInput(const TFbClient& AClient, IMetadataBuilder* ABuilder, unsigned AIndex,
                   const TFbColumn& ADescribed, const TValue& AValue, const std::string& AWire,
                   unsigned ACharset) {
  // The declared type follows the value, not the column: an int32 meant for a decimal column
  // travels as SQL_LONG, and the server converts it. WriteInput picks its branch from the value in
  // the same way, so a change to one needs the matching change in the other.
  TFbStatus status(AClient);
  const auto set = [&](unsigned AType, unsigned ALength) {
    // The low bit declares the parameter nullable, so that its null flag counts.
    ABuilder->setType(&status, AIndex, AType | 1u);
    ABuilder->setLength(&status, AIndex, ALength);
    // The builder starts from the described message, whose scale may be -2; left in place, it
    // would make the integer 5 arrive as 0.05.
    ABuilder->setScale(&status, AIndex, 0);
  };
  if (std::holds_alternative<bool>(AValue)) return set(SQL_BOOLEAN, 1);
  if (std::holds_alternative<std::int32_t>(AValue)) return set(SQL_LONG, 4);
  if (std::holds_alternative<std::int64_t>(AValue)) return set(SQL_INT64, 8);
  if (std::holds_alternative<double>(AValue)) return set(SQL_DOUBLE, 8);
  if (std::holds_alternative<TDate>(AValue)) return set(SQL_TYPE_DATE, sizeof(ISC_DATE));
  if (std::holds_alternative<TTime>(AValue)) return set(SQL_TYPE_TIME, sizeof(ISC_TIME));
  if (std::holds_alternative<TDateTime>(AValue)) return set(SQL_TIMESTAMP, sizeof(ISC_TIMESTAMP));
  if (std::holds_alternative<std::string>(AValue) || std::holds_alternative<TBytes>(AValue)) {
    // The described subtype is kept, so the declaration agrees with WireText, which converts text
    // for subtype 1 and passes it unchanged for others.
    if (ADescribed.Type == SQL_BLOB) {
      set(SQL_BLOB, sizeof(ISC_QUAD));
      ABuilder->setSubType(&status, AIndex, ADescribed.SubType);
      return;
    }
    // This limit also keeps the size within the two-byte length WriteInput stores. An empty text
    // passes and is declared with length 1, while its stored length stays 0.
    if (AWire.size() > kMaxVarying)
      throw EDatabaseError("A parameter value of " + std::to_string(AWire.size()) +
                           " bytes is too long for a text parameter");
    set(SQL_VARYING, static_cast<unsigned>(std::max<std::size_t>(1, AWire.size())));
    const bool binary = std::holds_alternative<TBytes>(AValue) || ADescribed.Charset == kOctets;
    ABuilder->setCharSet(&status, AIndex, binary ? kOctets : ACharset);
  }
  // A null keeps the described type: only its null flag is sent.
}

void WriteInput(unsigned char* ABuffer, const TFbColumn& AColumn, const TValue& AValue,
                const std::string& AWire, const TFbContext& AContext) {
  // -1 marks a null and 0 a value; the flag is written for both, ahead of the early return.
  Store<std::int16_t>(ABuffer + AColumn.NullOffset, IsNull(AValue) ? -1 : 0);
  unsigned char* data = ABuffer + AColumn.Offset;
  if (IsNull(AValue)) return;
  if (const auto* v = std::get_if<bool>(&AValue)) return Store<unsigned char>(data, *v ? 1 : 0);
  if (const auto* v = std::get_if<std::int32_t>(&AValue)) return Store(data, *v);
  if (const auto* v = std::get_if<std::int64_t>(&AValue)) return Store(data, *v);
  if (const auto* v = std::get_if<double>(&AValue)) return Store(data, *v);
  if (const auto* v = std::get_if<TDate>(&AValue)) return Store(data, EncodeDate(*v));
  if (const auto* v = std::get_if<TTime>(&AValue)) return Store(data, EncodeTime(*v));
  if (const auto* v = std::get_if<TDateTime>(&AValue))
    return Store(data, ISC_TIMESTAMP{EncodeDate(v->Date), EncodeTime(v->Time)});
  // What is left here is text or bytes. For a blob the content is sent first, in the same
  // transaction, and the message carries only the id.
  if (AColumn.Type == SQL_BLOB) return Store(data, WriteBlob(AWire, AContext));
  // "abc" takes five bytes: two for the length 3, then the characters. The size is that of the
  // wire text, which DescribeInput used for the declared length.
  Store(data, static_cast<std::uint16_t>(AWire.size()));
  std::memcpy(data + 2, AWire.data(), AWire.size());
}

// The bytes a text or binary value travels as: text in the connection's character set.
std::string WireText(const TValue& AValue, const TFbColumn& ADescribed,
                     const TFbContext& AContext) {
  if (const auto* bytes = std::get_if<TBytes>(&AValue)) return bytes->Data;
  const auto* text = std::get_if<std::string>(&AValue);
  // Numbers, dates and nulls have no wire text; WriteInput takes them straight from the value.
  if (!text) return "";
  // Text bound for a binary column or a blob that is not text keeps its UTF-8 bytes, as no
  // character set applies there.
  if (ADescribed.Charset == kOctets || (ADescribed.Type == SQL_BLOB && ADescribed.SubType != 1))
    return *text;
  return AContext.Charset->FromUtf8(*text);
}

}  // namespace

TFbInput BuildInput(IMessageMetadata* ADescribed, const std::vector<TFbColumn>& ADescribedColumns,
                    const std::vector<const TValue*>& AValues, const TFbContext& AContext) {
  TFbInput input;
  // A statement without input metadata gets an empty input before the values are counted.
  if (!ADescribed) return input;
  const auto& described = ADescribedColumns;
  // The loops below index both lists with the same i, so the counts must agree.
  if (described.size() != AValues.size())
    throw EDatabaseError("The statement expects " + std::to_string(described.size()) +
                         " parameters, " + std::to_string(AValues.size()) + " were given");
  if (described.empty()) return input;
  // Each text is converted once and kept, so the length declared in the first pass is exactly the
  // length written in the second.
  std::vector<std::string> wire(AValues.size());
  const auto& client = *AContext.Client;
  TFbStatus status(client);
  // The builder begins as a copy of the described message, which is why DescribeInput can leave a
  // null parameter alone.
  TFbHandle<IMetadataBuilder> builder(client, ADescribed->getBuilder(&status));
  for (unsigned i = 0; i < AValues.size(); ++i) {
    wire[i] = WireText(*AValues[i], described[i], AContext);
    DescribeInput(client, builder.Get(), i, described[i], *AValues[i], wire[i],
                  AContext.Charset->Id());
  }
  input.Meta = TFbHandle<IMessageMetadata>(client, builder->getMetadata(&status));
  input.Buffer.assign(input.Meta->getMessageLength(&status), 0);
  // Changed types and lengths move the fields, so the offsets in ADescribedColumns no longer fit
  // this buffer and are read anew.
  const auto final = DescribeColumns(client, input.Meta.Get());
  for (unsigned i = 0; i < AValues.size(); ++i)
    WriteInput(input.Buffer.data(), final[i], *AValues[i], wire[i], AContext);
  return input;
}

namespace {

// The most bytes a character takes in the character set of that id (UTF8, UNICODE_FSS, others).
unsigned BytesPerChar(unsigned ACharset) {
  return ACharset == 4 ? 4 : (ACharset == 3 ? 3 : 1);
}

std::size_t Utf8Chars(std::string_view AText) {
  // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx): a letter stored as C3 A9
  // counts once, for its C3.
  return static_cast<std::size_t>(
      std::count_if(AText.begin(), AText.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

std::vector<std::string> WidenedMarkers(const std::vector<TFbColumn>& ADescribed,
                                        const std::vector<const TValue*>& AValues,
                                        const TFbContext& AContext) {
  // One entry for each value; an empty entry means the plain marker will do.
  std::vector<std::string> markers(AValues.size());
  const auto& described = ADescribed;
  // Stops at the shorter list without complaint; BuildInput is where unequal counts throw.
  for (std::size_t i = 0; i < described.size() && i < AValues.size(); ++i) {
    const auto& column = described[i];
    const TValue& value = *AValues[i];
    if (column.Type != SQL_TEXT && column.Type != SQL_VARYING) continue;
    const bool bytes = std::holds_alternative<TBytes>(value);
    if (!bytes && !std::holds_alternative<std::string>(value)) continue;
    const bool binary = bytes || column.Charset == kOctets;
    // The same conversion BuildInput applies, so what is measured here is what will be sent.
    const std::string wire = WireText(value, column, AContext);
    const bool utf8 = !binary && AContext.Charset->Kind() == TCharset::TKind::Utf8;
    // Outside UTF-8 each byte counts as one character.
    const std::size_t chars = utf8 ? Utf8Chars(wire) : wire.size();
    // A parameter with Length 40 in character set 4 holds 40 / 4 = 10 characters: a text of 10
    // passes, one of 25 needs a cast.
    if (chars <= column.Length / (binary ? 1 : BytesPerChar(column.Charset))) continue;
    // The byte limit expressed in characters: 32765 / 4 gives 8191 for character set 4, and the
    // full 32765 for binary.
    const std::size_t most = kMaxVarying / (binary ? 1 : BytesPerChar(AContext.Charset->Id()));
    // Widths go up to the next power of two, so lengths from 17 to 32 all yield varchar(32) and
    // the same statement text. Near the limit the cap wins: 5000 characters would round to 8192
    // and get 8191.
    const std::size_t width = std::min(std::bit_ceil(chars), most);
    markers[i] = "cast(? as varchar(" + std::to_string(width) + ") character set " +
                 (binary ? std::string("OCTETS") : AContext.Charset->Name()) + ")";
  }
  return markers;
}

// ---- Declared field types ----

namespace {

// Being noreturn, it can end a case in ConvertValue without a return or a fall into the next case.
[[noreturn]] void CannotConvert(const std::string& AFieldName, TFieldType AType) {
  throw EDatabaseError("Cannot convert the value of field '" + AFieldName + "' to " +
                       std::string(FieldTypeName(AType)));
}

std::string TwoDigits(int AValue) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d", AValue);
  return buffer;
}

std::string AsText(const TValue& AValue) {
  if (const auto* v = std::get_if<std::string>(&AValue)) return *v;
  if (const auto* v = std::get_if<bool>(&AValue)) return *v ? "True" : "False";
  if (const auto* v = std::get_if<std::int32_t>(&AValue)) return std::to_string(*v);
  if (const auto* v = std::get_if<std::int64_t>(&AValue)) return std::to_string(*v);
  if (const auto* v = std::get_if<double>(&AValue)) {
    char buffer[64];
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 prints as 0.3.
    std::snprintf(buffer, sizeof buffer, "%.15g", *v);
    return buffer;
  }
  if (const auto* v = std::get_if<TBytes>(&AValue)) return v->Data;
  const auto date = [](const TDate& d) {
    return std::to_string(d.Year) + "-" + TwoDigits(d.Month) + "-" + TwoDigits(d.Day);
  };
  // Milliseconds do not appear in the text.
  const auto time = [](const TTime& t) {
    return TwoDigits(t.Hour) + ":" + TwoDigits(t.Minute) + ":" + TwoDigits(t.Second);
  };
  if (const auto* v = std::get_if<TDate>(&AValue)) return date(*v);
  if (const auto* v = std::get_if<TTime>(&AValue)) return time(*v);
  if (const auto* v = std::get_if<TDateTime>(&AValue)) return date(v->Date) + " " + time(v->Time);
  return "";
}

// AOut has meaning only when the answer is true: "12abc" stores 12 and still answers false.
bool AsInt64(const TValue& AValue, std::int64_t& AOut) {
  if (const auto* v = std::get_if<std::int32_t>(&AValue)) return AOut = *v, true;
  if (const auto* v = std::get_if<std::int64_t>(&AValue)) return AOut = *v, true;
  if (const auto* v = std::get_if<bool>(&AValue)) return AOut = *v ? 1 : 0, true;
  if (const auto* v = std::get_if<double>(&AValue)) {
    // The bound lies just below 2^63, about 9.223e18, beyond which llround has no defined result;
    // NaN and infinities are turned away too.
    if (!std::isfinite(*v) || std::fabs(*v) > 9.2e18) return false;
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    return AOut = static_cast<std::int64_t>(std::llround(*v)), true;
  }
  if (const auto* v = std::get_if<std::string>(&AValue)) {
    const auto* end = v->data() + v->size();
    // The parse has to reach the end of the text, so "12 " and "1.5" fail. Empty text needs its
    // own test, because there the start already equals the end.
    return std::from_chars(v->data(), end, AOut).ptr == end && !v->empty();
  }
  return false;
}

bool AsDouble(const TValue& AValue, double& AOut) {
  if (const auto* v = std::get_if<double>(&AValue)) return AOut = *v, true;
  // Text is parsed here and not through AsInt64, which would refuse "1.5".
  if (const auto* v = std::get_if<std::string>(&AValue)) {
    const auto* end = v->data() + v->size();
    return std::from_chars(v->data(), end, AOut).ptr == end && !v->empty();
  }
  std::int64_t whole = 0;
  if (!AsInt64(AValue, whole)) return false;
  // Whole numbers beyond 2^53 may lose their last digits here.
  AOut = static_cast<double>(whole);
  return true;
}

}  // namespace

TValue ConvertValue(TValue&& AValue, TFieldType AType, const std::string& AFieldName) {
  // Null stays null for every declared type and never raises a conversion error.
  if (IsNull(AValue)) return {};
  switch (AType) {
    case TFieldType::ftString:
    case TFieldType::ftWideString:
    case TFieldType::ftMemo:
    case TFieldType::ftWideMemo:
    case TFieldType::ftGuid:
      // The string is moved out, so the caller's value is spent afterwards.
      if (auto* v = std::get_if<std::string>(&AValue)) return std::move(*v);
      return AsText(AValue);
    case TFieldType::ftFixedChar:
      if (auto* v = std::get_if<std::string>(&AValue)) return TrimRight(std::move(*v));
      return TrimRight(AsText(AValue));
    case TFieldType::ftSmallint:
    case TFieldType::ftShortint:
    case TFieldType::ftByte:
    case TFieldType::ftWord:
    case TFieldType::ftInteger:
    case TFieldType::ftAutoInc: {
      std::int64_t value = 0;
      // These types share a 32-bit result, so 3000000000 throws here, while ftLongWord below takes
      // it as 64 bits.
      if (!AsInt64(AValue, value) || value < std::numeric_limits<std::int32_t>::min() ||
          value > std::numeric_limits<std::int32_t>::max())
        CannotConvert(AFieldName, AType);
      return static_cast<std::int32_t>(value);
    }
    case TFieldType::ftLongWord:
    case TFieldType::ftLargeint: {
      std::int64_t value = 0;
      if (!AsInt64(AValue, value)) CannotConvert(AFieldName, AType);
      return value;
    }
    case TFieldType::ftFloat:
    case TFieldType::ftSingle:
    case TFieldType::ftExtended:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd: {
      double value = 0;
      if (!AsDouble(AValue, value)) CannotConvert(AFieldName, AType);
      // Currency and BCD types are held as doubles as well, matching what ReadColumn gives for
      // scaled columns.
      return value;
    }
    case TFieldType::ftBoolean: {
      if (const auto* v = std::get_if<bool>(&AValue)) return *v;
      if (const auto* v = std::get_if<std::string>(&AValue)) {
        // Only these exact spellings count; "TRUE" or "Y" ends in CannotConvert.
        if (*v == "S" || *v == "T" || *v == "1" || *v == "True" || *v == "true") return true;
        if (*v == "N" || *v == "F" || *v == "0" || *v == "False" || *v == "false") return false;
        CannotConvert(AFieldName, AType);
      }
      std::int64_t value = 0;
      if (!AsInt64(AValue, value)) CannotConvert(AFieldName, AType);
      // Any whole number but 0 is true. A double is rounded first, so 0.4 becomes false.
      return value != 0;
    }
    case TFieldType::ftDate:
      // The time part is dropped. Text is not parsed into a date, so a string throws here, as it
      // does for the time and timestamp types.
      if (const auto* v = std::get_if<TDateTime>(&AValue)) return v->Date;
      if (std::holds_alternative<TDate>(AValue)) return std::move(AValue);
      CannotConvert(AFieldName, AType);
    case TFieldType::ftTime:
      if (const auto* v = std::get_if<TDateTime>(&AValue)) return v->Time;
      if (std::holds_alternative<TTime>(AValue)) return std::move(AValue);
      CannotConvert(AFieldName, AType);
    case TFieldType::ftDateTime:
    case TFieldType::ftTimeStamp:
      if (const auto* v = std::get_if<TDate>(&AValue)) return TDateTime{*v, TTime{}};
      if (std::holds_alternative<TDateTime>(AValue)) return std::move(AValue);
      CannotConvert(AFieldName, AType);
    case TFieldType::ftBytes:
    case TFieldType::ftVarBytes:
    case TFieldType::ftBlob:
      // The text's bytes are taken as they are, without character set conversion; numbers and
      // dates throw.
      if (auto* v = std::get_if<std::string>(&AValue)) return TBytes{std::move(*v)};
      if (std::holds_alternative<TBytes>(AValue)) return std::move(AValue);
      CannotConvert(AFieldName, AType);
    case TFieldType::ftUnknown:
      return std::move(AValue);
  }
  // Reached only by a type value that no case names; it passes through unchanged, like ftUnknown.
  return std::move(AValue);
}

TValue ConvertValue(const TValue& AValue, TFieldType AType, const std::string& AFieldName) {
  // Works on a copy, which the moving overload may consume, so the caller's value stays intact.
  return ConvertValue(TValue(AValue), AType, AFieldName);
}

}  // namespace vorn::platform
