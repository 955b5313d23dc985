#pragma once
// A row of an accounting database held by an uncommitted change of the test's own: a statement
// that changes it too waits for the lock, up to the service's lock time-out.

#include "Db.Connection.h"
#include "FbTestBed.h"

namespace vorn::test {

class TLockedRow {
 public:
  // The statement that waits: it changes the held row.
  static constexpr const char* kWaitingUpdate =
      "update DESFOR set NOME = 'ESPERA' where CODIF = 77";

  TLockedRow(const FbTestBed& ABed, int AYear);
  ~TLockedRow();  // rolls the change back, which frees the row
  TLockedRow(const TLockedRow&) = delete;
  TLockedRow& operator=(const TLockedRow&) = delete;

  // True while a statement of another attachment runs kWaitingUpdate.
  bool Awaited() const;

 private:
  const FbTestBed& FBed;
  int FYear;
  platform::TDbConnection FHolder;
};

}  // namespace vorn::test
