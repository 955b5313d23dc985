// The running part of TQuery: Open, fetching, ExecSQL and ApplyUpdates on a connection.
#include "Db.Error.h"
#include "Db.Query.Impl.h"

namespace vorn::platform {

struct TQueryCursor {};

TQuery::TImpl::TImpl() = default;
TQuery::TImpl::~TImpl() = default;

namespace {
[[noreturn]] void NotYet() { throw EDatabaseError("Query execution is not available yet"); }
}  // namespace

void TQuery::TImpl::RefreshDetails() {}
void TQuery::Open() { NotYet(); }
void TQuery::Close() {
  FImpl->Active = false;
  FImpl->State = TDataSetState::dsInactive;
}
void TQuery::Next() { NotYet(); }
void TQuery::ExecSQL() { NotYet(); }
void TQuery::ApplyUpdates() { NotYet(); }

}  // namespace vorn::platform
