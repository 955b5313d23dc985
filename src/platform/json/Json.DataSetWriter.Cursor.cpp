// The dataset writer over TCursor: the cursor and its details seen as row sources.
#include "Db.Cursor.h"
#include "Json.DataSetWriter.h"

#include <memory>
#include <vector>

namespace vorn::platform {

namespace {

// Forwards to a TCursor it does not own, so the cursor must outlive it. Next moves the cursor
// itself, and whoever else uses that cursor sees the move.
class TCursorRows final : public IRowSource {
 public:
  explicit TCursorRows(TCursor& ACursor) : FCursor(ACursor) {}

  std::string_view Name() const override { return FCursor.Name(); }
  int FieldCount() const override { return FCursor.FieldCount(); }
  const TFieldDef& Field(int AIndex) const override { return FCursor.Field(AIndex); }
  const TValue& Value(int AIndex) const override { return FCursor.Value(AIndex); }
  bool Eof() const override { return FCursor.Eof(); }
  void Next() override { FCursor.Next(); }
  int DetailCount() const override { return FCursor.DetailCount(); }

  // Wrappers for the details are made once, on first use, and kept. The JSON writer recognises a
  // source by its address, so the same detail has to come back as the same object for every row.
  // An index out of range raises from at().
  IRowSource& Detail(int AIndex) override {
    if (FDetails.empty())
      for (int i = 0; i < FCursor.DetailCount(); ++i)
        FDetails.push_back(std::make_unique<TCursorRows>(FCursor.Detail(i)));
    return *FDetails.at(static_cast<std::size_t>(AIndex));
  }

 private:
  TCursor& FCursor;
  std::vector<std::unique_ptr<TCursorRows>> FDetails;
};

}  // namespace

std::unique_ptr<IRowSource> RowsOf(TCursor& ACursor) {
  return std::make_unique<TCursorRows>(ACursor);
}

}  // namespace vorn::platform
