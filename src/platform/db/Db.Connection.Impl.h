#pragma once
// State of a TDbConnection, shared with the queries that run on it.

#include "Db.Connection.h"
#include "Db.Physical.h"

#include <memory>
#include <vector>

namespace vorn::platform {

struct TPool;

struct TDbConnection::TImpl {
  std::string DefName;
  TConnectionParams OwnParams;
  std::shared_ptr<TPool> Pool;  // the definition's pool while connected through it
  std::unique_ptr<TPhysicalConnection> Physical;
  TFbHandle<Firebird::ITransaction> Transaction;  // the explicit transaction
  std::vector<TQuery*> OpenQueries;               // closed before the connection goes

  TPhysicalConnection& Require();  // opens the connection when it is not
  Firebird::ITransaction* ActiveTransaction() const { return Transaction.Get(); }
  // Replaces a physical connection found broken by a working one (no explicit transaction).
  void Reconnect();
  void Track(TQuery* AQuery);
  void Untrack(TQuery* AQuery);
  void Disconnect();
};

}  // namespace vorn::platform
