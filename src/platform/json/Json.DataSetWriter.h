#pragma once
// Query results to JSON answers, written row by row straight into the answer text:
//  - a record is an object of its visible fields in field order (member name: field name without
//    blanks, lower-cased), then one array per detail dataset that has rows for it;
//  - a list is an array of records from the current one to the end; a result of exactly one field
//    is an array of bare values;
//  - a detail answer is the object of the current record, {} when there is none.
// On an error the text written so far is incomplete; the caller drops it.

#include "Db.Types.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace vorn::platform {

class TCursor;

// What the writer reads: a forward-only result positioned on its current row, with the detail
// results linked to it (each showing the rows of the current master row).
class IRowSource {
 public:
  virtual ~IRowSource() = default;
  virtual std::string_view Name() const = 0;
  virtual int FieldCount() const = 0;
  virtual const TFieldDef& Field(int AIndex) const = 0;
  virtual const TValue& Value(int AIndex) const = 0;
  virtual bool Eof() const = 0;
  virtual void Next() = 0;
  virtual int DetailCount() const = 0;
  virtual IRowSource& Detail(int AIndex) = 0;
};

// The rows of ACursor and its details as a row source; ACursor outlives it.
std::unique_ptr<IRowSource> RowsOf(TCursor& ACursor);

void ToJsonArray(IRowSource& ASource, std::string& AOut);
void ToJsonObject(IRowSource& ASource, std::string& AOut);

// A list written a piece at a time, for answers sent while their rows are still being read: the
// elements of ToJsonArray's text, without its brackets, in as many pieces as the caller asks for.
class TJsonElementWriter {
 public:
  explicit TJsonElementWriter(IRowSource& ASource);  // ASource outlives the writer
  ~TJsonElementWriter();
  TJsonElementWriter(const TJsonElementWriter&) = delete;
  TJsonElementWriter& operator=(const TJsonElementWriter&) = delete;

  // Appends elements from the current row on, each after a ',' unless AFirst (cleared once one is
  // written), until AOut holds AUntil bytes or the rows run out; true when they ran out.
  bool Write(std::string& AOut, std::size_t AUntil, bool& AFirst);

 private:
  struct TNames;
  IRowSource* FSource;
  std::unique_ptr<TNames> FNames;
};

// Member name of a field: blanks removed, lower-cased.
std::string JsonMemberName(std::string_view AFieldName);
// Name of a detail array: a leading "mt" or "qry" removed, then blanks removed, lower-cased.
std::string DetailArrayName(std::string_view ADataSetName);

// Pieces of the answer format, for answers built by hand.
void AppendJsonString(std::string& AOut, std::string_view AText);  // quoted, escaped, valid UTF-8
void AppendJsonNumber(std::string& AOut, double AValue);           // shortest round-trip form
void AppendDate(std::string& AOut, const TDate& ADate);            // YYYY-MM-DD
void AppendTime(std::string& AOut, const TTime& ATime);            // hh:nn:ss.zzz
void AppendDateTime(std::string& AOut, const TDateTime& AValue);   // YYYY-MM-DDThh:nn:ss.zzzZ
// A record's value as the text a JSON reader gets from its member: a string's characters (valid
// UTF-8), numbers, true or false, dates and times in their forms above; nothing for null.
void AppendPlainValue(std::string& AOut, const TFieldDef& AField, const TValue& AValue);

}  // namespace vorn::platform
