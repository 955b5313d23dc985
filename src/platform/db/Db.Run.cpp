// Statements sent with their values, results opened and read row by row, statements without a
// result, on a connection's physical attachment and transaction.
#include "Db.Run.h"

#include "Db.Error.h"
#include "Firebird.Values.h"
#include "Text.h"

#include <algorithm>

namespace vorn::platform {

using namespace Firebird;

// ---- Bound statements ----

TBoundStatement::TBoundStatement(std::string_view AText) {
  // For "a = :x and b = :X" this yields the text "a = ? and b = ?", marks 4 and 14, the one name
  // "X" and marker names 0 and 0, so a single bound value feeds both markers.
  const auto markers = SharedSqlMarkers(AText, ':');
  FMarks.reserve(markers->size());
  FMarkerName.reserve(markers->size());
  std::size_t done = 0;
  for (const auto& marker : *markers) {
    FText.append(AText, done, marker.Pos - done);
    // Taken before the "?" is appended, so the mark is the offset of the "?" itself; PrepareFor
    // cuts the text at these offsets.
    FMarks.push_back(FText.size());
    FText += '?';
    done = marker.Pos + marker.Length;
    auto index = NameIndex(marker.Name);
    if (index == std::string::npos) {
      index = FNames.size();
      FNames.push_back(Upper(marker.Name));
    }
    FMarkerName.push_back(index);
  }
  FText.append(AText, done);
  // Sized once all names are known and not resized afterwards, so the pointers Sent hands out stay
  // good.
  FValues.resize(FNames.size());
}

// The delegated constructor has collected the names by the time the bindings are looked up. Two
// bindings of the same name share one slot, and the later one wins.
TBoundStatement::TBoundStatement(const TStatement& AStatement) : TBoundStatement(AStatement.Text) {
  for (const auto& binding : AStatement.Bindings) {
    const auto index = NameIndex(binding.Name);
    if (index == std::string::npos)
      throw EDatabaseError("Parameter '" + binding.Name + "' not found");
    FValues[index] = binding.Value;
  }
}

std::size_t TBoundStatement::NameIndex(std::string_view AName) const {
  for (std::size_t i = 0; i < FNames.size(); ++i)
    if (SameText(FNames[i], AName)) return i;
  return std::string::npos;
}

TSentStatement TBoundStatement::Sent() const {
  // Text and marks are held by reference and values by pointer, so a Bind made after this call is
  // seen through the same pointers. A name used twice puts its pointer in twice, as each "?" takes
  // a value of its own.
  TSentStatement sent{FText, FMarks, {}};
  sent.Values.reserve(FMarkerName.size());
  for (const auto name : FMarkerName) sent.Values.push_back(&FValues[name]);
  return sent;
}

TFbContext ContextOf(TPhysicalConnection& APhysical, ITransaction* ATransaction) {
  return {&APhysical.Client(), APhysical.Attachment(), ATransaction, &APhysical.Charset()};
}

namespace {

// The statement prepared so that it holds its values: a parameter too short for its text value
// is widened (WidenedMarkers) and the statement prepared again in that form.
std::shared_ptr<TPreparedStatement> PrepareFor(TPhysicalConnection& APhysical,
                                               const TSentStatement& AStatement,
                                               ITransaction* ATransaction) {
  auto prepared = APhysical.Prepare(AStatement.Text, ATransaction);
  // One entry per marker, empty where the parameter as prepared is long enough. The first Prepare
  // has to come before it, since the column descriptions come from there.
  const auto markers =
      WidenedMarkers(prepared->InputColumns, AStatement.Values, ContextOf(APhysical, ATransaction));
  if (std::all_of(markers.begin(), markers.end(), [](const auto& m) { return m.empty(); }))
    return prepared;
  std::string text;
  std::size_t done = 0;
  // Rebuilds the text around the widened markers only. With marks 4 and 14 and just the second
  // widened, offsets 0 to 13 are copied, the replacement is added and copying resumes at 15, past
  // the one-character "?".
  for (std::size_t i = 0; i < AStatement.Marks.size(); ++i) {
    if (markers[i].empty()) continue;
    text.append(AStatement.Text, done, AStatement.Marks[i] - done);
    text += markers[i];
    done = AStatement.Marks[i] + 1;
  }
  text.append(AStatement.Text, done);
  prepared.reset();  // back to the cache before its widened form is asked for
  return APhysical.Prepare(text, ATransaction);
}

void MapFields(const std::string& AName, const std::vector<TFieldDef>& ADeclared,
               TOpenResult& AResult, std::vector<TFieldDef>& AFields) {
  const auto& columns = AResult.Statement->OutputColumns;
  AFields.clear();
  AResult.FieldColumn.clear();
  AResult.Declared = !ADeclared.empty();
  if (!AResult.Declared) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
      AFields.push_back(columns[i].Def());
      AResult.FieldColumn.push_back(i);
    }
    return;
  }
  for (const auto& def : ADeclared) {
    // The first column with a matching alias is taken, so a repeated alias maps to its leftmost
    // column. For columns ID and NAME and one declared field "name", FieldColumn becomes {1}.
    const auto it = std::find_if(columns.begin(), columns.end(),
                                 [&](const TFbColumn& c) { return SameText(c.Alias, def.Name); });
    if (it == columns.end())
      throw EDatabaseError("Field '" + def.Name + "' not found in the result of '" + AName + "'");
    AFields.push_back(def);
    if (def.DataType == TFieldType::ftAutoInc) AFields.back().AutoIncrement = true;
    AResult.FieldColumn.push_back(static_cast<std::size_t>(it - columns.begin()));
  }
}

bool ReadRow(TOpenResult& AResult, const std::vector<TFieldDef>& AFields,
             std::vector<TValue>& AValues) {
  if (!AResult.Results) return false;
  auto& physical = *AResult.Connection->Physical;
  TFbStatus status(physical.Client());
  if (AResult.Results->fetchNext(&status, AResult.Buffer.data()) != IStatus::RESULT_OK) {
    AResult.Results->close(&status);
    // A successful close frees the Firebird interface itself, so the handle lets go of it instead
    // of freeing it a second time; the emptied handle makes later calls return false at the top.
    AResult.Results.Release();
    return false;
  }
  const auto context = ContextOf(physical, AResult.Transaction);
  const auto& columns = AResult.Statement->OutputColumns;
  AValues.resize(AFields.size());
  for (std::size_t i = 0; i < AFields.size(); ++i) {
    auto value = ReadColumn(columns[AResult.FieldColumn[i]], AResult.Buffer.data(), context);
    AValues[i] = AResult.Declared
                     ? ConvertValue(std::move(value), AFields[i].DataType, AFields[i].Name)
                     : std::move(value);
  }
  return true;
}

}  // namespace

std::unique_ptr<TOpenResult> OpenResult(TDbConnection::TImpl& AConnection,
                                        const TSentStatement& AStatement, const std::string& AName,
                                        const std::vector<TFieldDef>& ADeclared, TResultRow& ARow) {
  std::unique_ptr<TOpenResult> opened;
  // The first row is read in the retried work too: the client may send the opening of a cursor
  // only with its first fetch, so a broken connection can first show there.
  AConnection.Retrying([&] {
    // Each attempt builds its own result and hands it over only at the end, so a failed attempt
    // leaves none of its handles in the one returned.
    auto result = std::make_unique<TOpenResult>();
    result->Connection = &AConnection;
    result->Transaction = AConnection.ReadingTransaction();
    auto& physical = *AConnection.Physical;
    result->Statement = PrepareFor(physical, AStatement, result->Transaction);
    auto& prepared = *result->Statement;
    auto input = BuildInput(prepared.Input.Get(), prepared.InputColumns, AStatement.Values,
                            ContextOf(physical, result->Transaction));
    auto* output = prepared.Output.Get();
    if (!output)
      throw EDatabaseError("Query '" + AName + "' returns no result set and cannot be opened");
    TFbStatus status(physical.Client());
    result->Buffer.assign(output->getMessageLength(&status), 0);
    if (prepared.HasCursor) {
      result->Results = TFbHandle<IResultSet>(
          physical.Client(),
          prepared.Statement->openCursor(&status, result->Transaction, input.Meta.Get(),
                                         input.Buffer.data(), output, 0));
    } else {
      prepared.Statement->execute(&status, result->Transaction, input.Meta.Get(),
                                  input.Buffer.data(), output, result->Buffer.data());
    }
    MapFields(AName, ADeclared, *result, ARow.Fields);
    ARow.Values.clear();
    ARow.HasRow = result->Results ? ReadRow(*result, ARow.Fields, ARow.Values) : true;
    opened = std::move(result);
  });
  // An empty result still gets one null per field, so its values can be indexed like those of a
  // row.
  if (!ARow.HasRow) ARow.Values.assign(ARow.Fields.size(), TValue{});
  return opened;
}

bool FetchRow(TOpenResult& AResult, const std::vector<TFieldDef>& AFields,
              std::vector<TValue>& AValues) {
  // Unlike opening, a failed fetch is not repeated: rows have already been handed out, and a
  // forward cursor cannot resume on a new attachment.
  try {
    return ReadRow(AResult, AFields, AValues);
  } catch (const EDatabaseError&) {
    AResult.Connection->Failed = true;
    throw;
  }
}

long ExecuteSent(TDbConnection::TImpl& AConnection, const TSentStatement& AStatement,
                 TTextFit AFit) {
  long rows = -1;
  // Passed by address to Retrying, which can then tell a failure during the commit from an earlier
  // one. A connection lost in a commit leaves it unknown whether the rows were written, so running
  // the work again could write them twice.
  bool committing = false;
  AConnection.Retrying(
      [&] {
        auto& physical = *AConnection.Physical;
        TFbHandle<ITransaction> own;
        // With an explicit transaction open, own stays empty and the commit is left to whoever
        // started it; otherwise the statement gets a transaction for this call only.
        if (!AConnection.Transaction) own = physical.StartTransaction(false);
        auto* transaction = own ? own.Get() : AConnection.Transaction.Get();
        const auto prepared = AFit == TTextFit::Widen
                                  ? PrepareFor(physical, AStatement, transaction)
                                  : physical.Prepare(AStatement.Text, transaction);
        auto input = BuildInput(prepared->Input.Get(), prepared->InputColumns, AStatement.Values,
                                ContextOf(physical, transaction));
        TFbStatus status(physical.Client());
        std::vector<unsigned char> output;
        // A statement without a cursor may still return a row, as INSERT with RETURNING does. That
        // row needs a buffer, though only the row count leaves this function.
        auto* outputMeta = prepared->HasCursor ? nullptr : prepared->Output.Get();
        if (outputMeta) output.assign(outputMeta->getMessageLength(&status), 0);
        prepared->Statement->execute(&status, transaction, input.Meta.Get(), input.Buffer.data(),
                                     outputMeta, outputMeta ? output.data() : nullptr);
        rows = static_cast<long>(prepared->Statement->getAffectedRecords(&status));
        if (own) {
          // Raised before the call, since a commit that throws must already find it set.
          committing = true;
          own->commit(&status);
          own.Release();
        }
      },
      &committing);
  return rows;
}

void PrepareText(TDbConnection::TImpl& AConnection, const std::string& AText) {
  AConnection.Retrying([&] {
    auto* transaction = AConnection.ReadingTransaction();
    // The returned statement is not kept: a text the server refuses fails here, and nothing is
    // executed.
    AConnection.Physical->Prepare(AText, transaction);
  });
}

}  // namespace vorn::platform
