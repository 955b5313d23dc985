/*
 * Turns rows of an IRowSource into JSON text, and single values into the plain text that CSV uses.
 * The field's type selects an EForm, and AppendValue then matches that form against what the value
 * really holds, raising when the two do not fit. TWriter walks the rows and their details and
 * moves the sources forward, while TAnswerNames remembers member names by source address.
 * ToJsonArray and ToJsonObject finish in one call; TJsonElementWriter keeps the names between
 * calls so that a list can be written in pieces.
 */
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
    // A type not listed raises only once a value that is not null has to be written, because
    // callers deal with null before they get to AppendValue.
    default:
      return EForm::None;
  }
}

// A list of one field holds bare values; fewer types are allowed there, and auto-increment and
// long-word values are written as text.
EForm SingleFieldForm(TFieldType AType) {
  using enum TFieldType;
  switch (AType) {
    // The value may still be held as an integer; the Text form puts it in quotes, so 7 is written
    // "7".
    case ftAutoInc:
    case ftLongWord:
      return EForm::Text;
    // These types are written normally inside an object but refused as the only field of a list:
    // BareValues raises on None.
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

// AWidth counts digits without the sign and is a minimum: 7 in width 2 gives 07, -5 in width 4
// gives -0005, and 12345 in width 4 stays whole.
void AppendDigits(std::string& AOut, int AValue, int AWidth) {
  char buffer[16];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, AValue < 0 ? -AValue : AValue);
  (void)error;
  if (AValue < 0) AOut += '-';
  for (auto length = end - buffer; length < AWidth; ++length) AOut += '0';
  AOut.append(buffer, end);
}

template <typename T>
void AppendInteger(std::string& AOut, T AValue) {
  // The longest 64-bit value takes 20 characters with its sign, so to_chars cannot run out of room
  // and its error needs no check.
  char buffer[24];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, AValue);
  (void)error;
  AOut.append(buffer, end);
}

void AppendHex(std::string& AOut, std::string_view AData) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (unsigned char byte : AData) {
    AOut += kDigits[byte >> 4];
    AOut += kDigits[byte & 0x0F];
  }
}

void AppendBase64(std::string& AOut, std::string_view AData) {
  namespace base64 = boost::beast::detail::base64;
  const auto start = AOut.size();
  // Encoded straight into AOut: room is made for the full encoded size, then the text is cut to
  // what encode reports.
  AOut.resize(start + base64::encoded_size(AData.size()));
  const auto written = base64::encode(AOut.data() + start, AData.data(), AData.size());
  AOut.resize(start + written);
}

// Dates, times and date-times as one date-time: a date at midnight, a time on the zero date.
std::optional<TDateTime> StampOf(const TValue& AValue) {
  if (auto* stamp = std::get_if<TDateTime>(&AValue)) return *stamp;
  if (auto* date = std::get_if<TDate>(&AValue)) return TDateTime{*date, {}};
  if (auto* time = std::get_if<TTime>(&AValue)) return TDateTime{{}, *time};
  return std::nullopt;
}

// How a value's text is framed: as a JSON value (strings quoted and escaped), or plain, the
// characters alone (what a JSON reader gets from the value).
enum class EFrame { Json, Plain };

// Adds the quotes but escapes nothing, so AWrite may only produce characters that need no
// escaping, such as digits, dates, hex or base64.
template <typename TWrite>
void Quoted(std::string& AOut, EFrame AFrame, TWrite AWrite) {
  if (AFrame == EFrame::Json) AOut += '"';
  AWrite();
  if (AFrame == EFrame::Json) AOut += '"';
}

// Binary data may be held as TBytes or as a string. The pointer refers into AValue, and is null
// when it holds neither.
const std::string* BytesOf(const TValue& AValue) {
  if (auto* bytes = std::get_if<TBytes>(&AValue)) return &bytes->Data;
  return std::get_if<std::string>(&AValue);
}

std::size_t Utf8SequenceLength(std::string_view AText);

void AppendText(std::string& AOut, std::string_view AText, EFrame AFrame) {
  if (AFrame == EFrame::Json) return AppendJsonString(AOut, AText);
  // As a JSON string has it: a byte that is no UTF-8 becomes U+FFFD.
  while (!AText.empty()) {
    // ASCII is copied in runs, control characters included, since plain text needs no escapes. A
    // run of 0 means the next byte is 0x80 or above and must start a valid sequence: "a", 0xFF,
    // "b" gives a, U+FFFD, b.
    std::size_t run = 0;
    while (run < AText.size() && static_cast<unsigned char>(AText[run]) < 0x80) ++run;
    const std::size_t length = run > 0 ? run : Utf8SequenceLength(AText);
    if (length == 0) {
      AOut += "\xEF\xBF\xBD";
      AText.remove_prefix(1);
    } else {
      AOut.append(AText.substr(0, length));
      AText.remove_prefix(length);
    }
  }
}

void AppendNumber(std::string& AOut, double AValue, EFrame AFrame) {
  if (AFrame == EFrame::Plain && !std::isfinite(AValue)) return;  // JSON's null
  AppendJsonNumber(AOut, AValue);
}

// AValue must not be null. In each case a match returns at once, while a break means that the
// value's own type does not suit the form and leads to the mismatch error at the end.
void AppendValue(std::string& AOut, const TFieldDef& AField, const TValue& AValue, EForm AForm,
                 EFrame AFrame = EFrame::Json) {
  switch (AForm) {
    case EForm::Text:
      if (auto* text = std::get_if<std::string>(&AValue)) return AppendText(AOut, *text, AFrame);
      if (auto* integer = std::get_if<std::int32_t>(&AValue))
        return Quoted(AOut, AFrame, [&] { AppendInteger(AOut, *integer); });
      if (auto* big = std::get_if<std::int64_t>(&AValue))
        return Quoted(AOut, AFrame, [&] { AppendInteger(AOut, *big); });
      break;
    case EForm::Integer:
      if (auto* integer = std::get_if<std::int32_t>(&AValue)) return AppendInteger(AOut, *integer);
      if (auto* big = std::get_if<std::int64_t>(&AValue)) return AppendInteger(AOut, *big);
      // A real in an integer field is written as it is, not rounded: 2.5 stays 2.5.
      if (auto* real = std::get_if<double>(&AValue)) return AppendNumber(AOut, *real, AFrame);
      break;
    case EForm::Float:
      if (auto* real = std::get_if<double>(&AValue)) return AppendNumber(AOut, *real, AFrame);
      if (auto* integer = std::get_if<std::int32_t>(&AValue)) return AppendInteger(AOut, *integer);
      if (auto* big = std::get_if<std::int64_t>(&AValue))
        return AppendNumber(AOut, double(*big), AFrame);
      break;
    case EForm::Boolean:
      if (auto* flag = std::get_if<bool>(&AValue)) {
        AOut += *flag ? "true" : "false";
        return;
      }
      break;
    case EForm::Date:
      // StampOf lets date and time types stand in for each other: a date-time in a date field
      // loses its time of day, and a plain date in a date-time field is written at midnight.
      if (auto stamp = StampOf(AValue))
        return Quoted(AOut, AFrame, [&] { AppendDate(AOut, stamp->Date); });
      break;
    case EForm::Time:
      if (auto stamp = StampOf(AValue))
        return Quoted(AOut, AFrame, [&] { AppendTime(AOut, stamp->Time); });
      break;
    case EForm::DateTime:
      if (auto stamp = StampOf(AValue))
        return Quoted(AOut, AFrame, [&] { AppendDateTime(AOut, *stamp); });
      break;
    case EForm::Hex:
      if (auto* data = BytesOf(AValue))
        return Quoted(AOut, AFrame, [&] { AppendHex(AOut, *data); });
      break;
    case EForm::Base64:
      if (auto* data = BytesOf(AValue))
        return Quoted(AOut, AFrame, [&] { AppendBase64(AOut, *data); });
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
    // Text, Hex and Base64 end here. None does not occur, as BareValues has raised on it already.
    default:
      AOut += "\"\"";
      break;
  }
}

bool HasVisibleField(const IRowSource& ASource) {
  for (int i = 0; i < ASource.FieldCount(); ++i)
    if (ASource.Field(i).Visible) return true;
  return false;
}

// What one answer learns as it goes, kept while it is written a piece at a time: the quoted member
// names of each source's fields with their ":" (made once per answer rather than once per row), and
// the numbers of the unnamed detail datasets in the order they are first met.
struct TAnswerNames {
  // Sources are told apart by address, so a source must stay the same object for as long as the
  // answer is being written.
  std::vector<std::pair<const IRowSource*, std::string>> Unnamed;
  // A deque keeps references to earlier entries valid while details add theirs.
  std::deque<std::pair<const IRowSource*, std::vector<std::string>>> Keys;
};

class TWriter {
 public:
  TWriter(std::string& AOut, TAnswerNames& ANames) : FOut(AOut), FNames(ANames) {}

  void Array(IRowSource& ASource) {
    FOut += '[';
    bool first = true;
    Elements(ASource, first, [this] {
      Grow();
      return true;
    });
    FOut += ']';
  }

  // The array's elements from the current row on, each after a ',' unless AFirst, while AMore
  // (asked after each element) holds; true when the rows ran out.
  template <typename TMore>
  bool Elements(IRowSource& ASource, bool& AFirst, TMore AMore) {
    // All fields count here, hidden ones too: a source with two fields, one of them hidden, still
    // gives objects, and the visibility of an only field is not looked at.
    if (ASource.FieldCount() == 1) return BareValues(ASource, AFirst, AMore);
    for (; !ASource.Eof();) {
      if (!AFirst) FOut += ',';
      AFirst = false;
      Record(ASource);
      ASource.Next();
      // The source has already moved on, so a later call starts with the first unwritten row.
      // Returning Eof rather than false reports the list as complete when the limit is met exactly
      // on the last row. At least one element is written per call if a row is left, so the caller
      // always gets ahead.
      if (!AMore()) return ASource.Eof();
    }
    return true;
  }

  void Record(IRowSource& ASource) {
    FOut += '{';
    bool first = true;
    // Keys are indexed like the fields, hidden ones included, so keys[i] belongs to Field(i).
    const std::vector<std::string>& keys = MemberKeys(ASource);
    for (int i = 0; i < ASource.FieldCount(); ++i) {
      const TFieldDef& field = ASource.Field(i);
      if (!field.Visible) continue;
      if (!first) FOut += ',';
      first = false;
      FOut += keys[static_cast<std::size_t>(i)];
      const TValue& value = ASource.Value(i);
      if (IsNull(value))
        FOut += "null";
      else
        AppendValue(FOut, field, value, RecordForm(field.DataType));
    }
    for (int i = 0; i < ASource.DetailCount(); ++i) {
      IRowSource& detail = ASource.Detail(i);
      // A detail without rows is left out of the object altogether instead of appearing as an
      // empty array.
      if (detail.Eof() || !HasVisibleField(detail)) continue;
      Member(first, DetailName(detail));
      FOut += '[';
      // Detail rows go through Record, not Elements, so a detail with a single field still gives
      // objects. The detail is read from where it stands and left at its end.
      for (bool firstRow = true; !detail.Eof(); detail.Next(), firstRow = false) {
        if (!firstRow) FOut += ',';
        Record(detail);
      }
      FOut += ']';
    }
    FOut += '}';
  }

 private:
  template <typename TMore>
  bool BareValues(IRowSource& ASource, bool& AFirst, TMore AMore) {
    const TFieldDef& field = ASource.Field(0);
    const EForm form = SingleFieldForm(field.DataType);
    // Checked ahead of the loop, so an unsupported type raises even when the list has no rows.
    if (form == EForm::None) ThrowNoType(field);
    for (; !ASource.Eof();) {
      if (!AFirst) FOut += ',';
      AFirst = false;
      const TValue& value = ASource.Value(0);
      if (IsNull(value))
        AppendNullForm(FOut, form);
      else
        AppendValue(FOut, field, value, form);
      ASource.Next();
      if (!AMore()) return ASource.Eof();
    }
    return true;
  }

  void Member(bool& AFirst, std::string_view AName) {
    if (!AFirst) FOut += ',';
    AFirst = false;
    AppendJsonString(FOut, AName);
    FOut += ':';
  }

  // Large answers grow their text fourfold rather than twofold: fewer copies of what was written.
  void Grow() {
    constexpr std::size_t kSlack = 64 * 1024;
    // With a capacity of 100000 and 50000 used, the 50000 left are below the slack of 65536, so 4
    // * 100000 + 65536 = 465536 is reserved.
    if (FOut.capacity() - FOut.size() < kSlack) FOut.reserve(4 * FOut.capacity() + kSlack);
  }

  const std::vector<std::string>& MemberKeys(const IRowSource& ASource) {
    // A linear search is enough, as there is one entry per source and not per row.
    for (auto& [source, keys] : FNames.Keys)
      if (source == &ASource) return keys;
    std::vector<std::string> keys;
    for (int i = 0; i < ASource.FieldCount(); ++i) {
      std::string key;
      AppendJsonString(key, JsonMemberName(ASource.Field(i).Name));
      key += ':';
      keys.push_back(std::move(key));
    }
    FNames.Keys.emplace_back(&ASource, std::move(keys));
    return FNames.Keys.back().second;
  }

  // Record asks for a name only for details it is about to write, so an unnamed detail gets its
  // number the first time it has rows, counting from 1, and keeps it for the rest of the answer.
  std::string DetailName(const IRowSource& ADetail) {
    if (!ADetail.Name().empty()) return DetailArrayName(ADetail.Name());
    auto& unnamed = FNames.Unnamed;
    for (auto& [source, name] : unnamed)
      if (source == &ADetail) return name;
    unnamed.emplace_back(&ADetail,
                         "dataset_name_not_defined_" + std::to_string(unnamed.size() + 1));
    return unnamed.back().second;
  }

  std::string& FOut;
  TAnswerNames& FNames;
};

// A byte that stands for itself in a JSON string.
bool PlainJsonByte(unsigned char AByte) {
  return AByte >= 0x20 && AByte < 0x80 && AByte != '"' && AByte != '\\';
}

// Length of the well-formed UTF-8 sequence at the start of AText, 0 when it is not one.
std::size_t Utf8SequenceLength(std::string_view AText) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(AText[i]); };
  // AText must not be empty. Leads 0xC0 and 0xC1 could only start overlong forms and 0x80 to 0xBF
  // are continuation bytes, so none of them is accepted below.
  const unsigned char lead = byte(0);
  std::size_t length;
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  } else
    return 0;
  // The size is tested first, which keeps byte(1) within the text when a sequence is cut short. ED
  // A0 80, a surrogate, fails because A0 is above 9F; callers then skip a single byte and try
  // again, so it ends up as three U+FFFD.
  if (AText.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  return length;
}

}  // namespace

// Drops spaces and lowers ASCII letters only, leaving other bytes alone: "Valor Total" becomes
// "valortotal".
std::string JsonMemberName(std::string_view AFieldName) {
  std::string name;
  name.reserve(AFieldName.size());
  for (char c : AFieldName) {
    if (c == ' ') continue;
    name += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  }
  return name;
}

std::string DetailArrayName(std::string_view ADataSetName) {
  // One prefix at most is removed, and its case matters: "mtItens" and "qryItens" both give
  // "itens", while "QryItens" gives "qryitens".
  if (ADataSetName.starts_with("mt"))
    ADataSetName.remove_prefix(2);
  else if (ADataSetName.starts_with("qry"))
    ADataSetName.remove_prefix(3);
  return JsonMemberName(ADataSetName);
}

void AppendJsonString(std::string& AOut, std::string_view AText) {
  static constexpr char kHex[] = "0123456789abcdef";
  AOut += '"';
  while (!AText.empty()) {
    // Plain characters go in runs: most text has nothing to escape.
    std::size_t run = 0;
    while (run < AText.size() && PlainJsonByte(static_cast<unsigned char>(AText[run]))) ++run;
    if (run > 0) {
      AOut.append(AText.data(), run);
      AText.remove_prefix(run);
      continue;
    }
    const unsigned char c = AText.front();
    if (c >= 0x80) {
      const std::size_t length = Utf8SequenceLength(AText);
      if (length == 0) {
        AOut += "\xEF\xBF\xBD";  // a byte that is no UTF-8 becomes U+FFFD
        AText.remove_prefix(1);
      } else {
        AOut.append(AText.substr(0, length));
        AText.remove_prefix(length);
      }
      continue;
    }
    switch (c) {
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
        if (c < 0x20) {
          AOut += "\\u00";
          AOut += kHex[c >> 4];
          AOut += kHex[c & 0x0F];
        } else
          AOut += char(c);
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
  // to_chars gives the shortest text that reads back as the same double, in exponent form where
  // that is shorter: 0.1 stays 0.1 and 100000.0 becomes 1e+05. No double needs more than 32
  // characters this way.
  char buffer[32];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, AValue);
  (void)error;
  AOut.append(buffer, end);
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
  // The stored date and time are written unchanged; no time zone conversion takes place before the
  // Z.
  AOut += 'Z';
}

// A null appends nothing. The record form applies even when the source has a single field, so the
// stricter rules for bare lists do not reach this text.
void AppendPlainValue(std::string& AOut, const TFieldDef& AField, const TValue& AValue) {
  if (!IsNull(AValue))
    AppendValue(AOut, AField, AValue, RecordForm(AField.DataType), EFrame::Plain);
}

void ToJsonArray(IRowSource& ASource, std::string& AOut) {
  TAnswerNames names;
  TWriter(AOut, names).Array(ASource);
}

// Writes the current row without moving ASource past it, though the row's details are read to
// their end.
void ToJsonObject(IRowSource& ASource, std::string& AOut) {
  TAnswerNames names;
  if (ASource.Eof())
    AOut += "{}";
  else
    TWriter(AOut, names).Record(ASource);
}

// TAnswerNames is local to this source file; deriving a nested type from it lets the class own one
// without its header knowing the contents.
struct TJsonElementWriter::TNames : TAnswerNames {};

TJsonElementWriter::TJsonElementWriter(IRowSource& ASource)
    : FSource(&ASource), FNames(std::make_unique<TNames>()) {}

// Defaulted here because destroying FNames needs the complete TNames.
TJsonElementWriter::~TJsonElementWriter() = default;

// Each call makes a new TWriter, but FNames carries over, so keys and detail numbers stay the same
// across pieces. The limit is tested after an element, which may therefore run past AUntil. The
// enclosing brackets are left to the caller.
bool TJsonElementWriter::Write(std::string& AOut, std::size_t AUntil, bool& AFirst) {
  return TWriter(AOut, *FNames).Elements(*FSource, AFirst, [&] { return AOut.size() < AUntil; });
}

}  // namespace vorn::platform
