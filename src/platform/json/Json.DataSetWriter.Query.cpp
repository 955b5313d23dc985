// The dataset writer over TQuery: the query and its detail queries seen as row sources.
#include "Db.Query.h"
#include "Json.DataSetWriter.h"

#include <memory>
#include <vector>

namespace vorn::platform {

namespace {

// Forwards to a TQuery it does not own; the query must outlive it and is advanced by Next.
class TQueryRows final : public IRowSource {
 public:
  explicit TQueryRows(TQuery& AQuery) : FQuery(AQuery) {}

  std::string_view Name() const override { return FQuery.Name(); }
  int FieldCount() const override { return FQuery.FieldCount(); }
  const TFieldDef& Field(int AIndex) const override { return FQuery.Field(AIndex); }
  const TValue& Value(int AIndex) const override { return FQuery.Value(AIndex); }
  bool Eof() const override { return FQuery.Eof(); }
  void Next() override { FQuery.Next(); }
  int DetailCount() const override { return static_cast<int>(FQuery.Details().size()); }

  // All the detail wrappers are made on the first call and reused, which keeps their addresses
  // steady for the JSON writer's name tables. Details the query gains after that call are not
  // seen.
  IRowSource& Detail(int AIndex) override {
    if (FDetails.empty())
      for (TQuery* detail : FQuery.Details())
        FDetails.push_back(std::make_unique<TQueryRows>(*detail));
    return *FDetails.at(AIndex);
  }

 private:
  TQuery& FQuery;
  std::vector<std::unique_ptr<TQueryRows>> FDetails;
};

}  // namespace

std::unique_ptr<IRowSource> RowsOf(TQuery& AQuery) {
  return std::make_unique<TQueryRows>(AQuery);
}

// The wrapper is needed only during this call, so it lives on the stack; the query is left at its
// end.
void ToJsonArray(TQuery& AQuery, std::string& AOut) {
  TQueryRows rows(AQuery);
  ToJsonArray(static_cast<IRowSource&>(rows), AOut);
}

// Write is called after this constructor returns, so the wrapper goes on the heap through RowsOf
// instead of the stack.
TJsonElementWriter::TJsonElementWriter(TQuery& AQuery) : TJsonElementWriter(RowsOf(AQuery)) {}

void ToJsonObject(TQuery& AQuery, std::string& AOut) {
  TQueryRows rows(AQuery);
  ToJsonObject(static_cast<IRowSource&>(rows), AOut);
}

}  // namespace vorn::platform
