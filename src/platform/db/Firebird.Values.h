#pragma once
// Values in and out of Firebird messages: result columns to TValue, TValue to input parameters,
// and the conversion of a value to a declared field type.

#include "Db.Charset.h"
#include "Db.Types.h"
#include "Firebird.Client.h"

#include <string>
#include <vector>

namespace vorn::platform {

struct TFbColumn {
  std::string Alias;     // result column name
  std::string Field;     // source column
  std::string Relation;  // source table
  unsigned Type = 0;     // SQL_xxx without the nullable bit
  int SubType = 0;
  unsigned Length = 0;
  int Scale = 0;
  unsigned Charset = 0;
  unsigned Offset = 0;
  unsigned NullOffset = 0;
  bool Nullable = true;
  TFieldDef Def() const;  // the field this column gives when no fields are declared
};

std::vector<TFbColumn> DescribeColumns(const TFbClient& AClient, Firebird::IMessageMetadata* AMeta);

// Dates and times as Firebird stores them: ISC_DATE counts days from 1858-11-17 (the Modified
// Julian Day), ISC_TIME ten-thousandths of a second from midnight; the layer keeps milliseconds.
TDate DecodeDate(ISC_DATE ADate);
ISC_DATE EncodeDate(const TDate& ADate);
TTime DecodeTime(ISC_TIME ATime);
ISC_TIME EncodeTime(const TTime& ATime);

// Where blobs are read and written, and the client the calls go through.
struct TFbContext {
  const TFbClient* Client = nullptr;
  Firebird::IAttachment* Attachment = nullptr;
  Firebird::ITransaction* Transaction = nullptr;
  const TCharset* Charset = nullptr;
};

TValue ReadColumn(const TFbColumn& AColumn, const unsigned char* ABuffer,
                  const TFbContext& AContext);

// An input message built for the values at hand: each parameter is sent in its value's own type
// and the server converts it to the type the statement expects.
struct TFbInput {
  TFbHandle<Firebird::IMessageMetadata> Meta;
  std::vector<unsigned char> Buffer;
};
// ADescribedColumns are DescribeColumns(ADescribed).
TFbInput BuildInput(Firebird::IMessageMetadata* ADescribed,
                    const std::vector<TFbColumn>& ADescribedColumns,
                    const std::vector<const TValue*>& AValues, const TFbContext& AContext);

// For each parameter, the marker that takes the place of its "?" so that the statement can hold
// its value: empty when the parameter the server described holds it, otherwise a cast of "?" to a
// text wide enough for it. The server converts every value to the described parameter (a column's
// length, when the value is compared with a column) before it compares, so a longer text would
// fail there instead of simply comparing unequal. Widths go up in powers of two, so a statement
// has only a few widened forms.
std::vector<std::string> WidenedMarkers(const std::vector<TFbColumn>& ADescribed,
                                        const std::vector<const TValue*>& AValues,
                                        const TFbContext& AContext);

// AValue as the declared type (numeric(14,2) read as double for ftFloat, ...); null stays null.
TValue ConvertValue(const TValue& AValue, TFieldType AType, const std::string& AFieldName);
// The same, taking over AValue's content when it already has the declared type's form.
TValue ConvertValue(TValue&& AValue, TFieldType AType, const std::string& AFieldName);

}  // namespace vorn::platform
