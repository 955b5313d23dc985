#include "LockedRow.h"

#include "Db.Cursor.h"

#include <cstdint>
#include <variant>

namespace vorn::test {

TLockedRow::TLockedRow(const FbTestBed& ABed, int AYear) : FBed(ABed), FYear(AYear) {
  FBed.Exec(FYear, "insert into DESFOR (CODIF, NOME) values (77, 'LIVRE')");
  FHolder.Params(FBed.AccountingParams(FYear)).StartTransaction();
  platform::Execute(FHolder, {"update DESFOR set NOME = 'PRESO' where CODIF = 77", {}});
}

TLockedRow::~TLockedRow() {
  try {
    FHolder.Rollback();
  } catch (...) {
    // The attachment goes with the holder anyway, and the server rolls back what it held.
  }
}

bool TLockedRow::Awaited() const {
  // The pattern is split so that this monitoring statement does not find itself.
  const auto count = FBed.Scalar(FYear,
                                 "select count(*) from mon$statements where mon$state = 1 and "
                                 "mon$sql_text containing 'ESP' || 'ERA'");
  return std::get<std::int64_t>(count) > 0;
}

}  // namespace vorn::test
