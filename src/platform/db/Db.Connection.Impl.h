#pragma once
// State of a TDbConnection, shared with the statements that run on it.

#include "Db.Connection.h"
#include "Db.Cursor.h"
#include "Db.Error.h"
#include "Db.Physical.h"

#include <memory>
#include <optional>
#include <vector>

namespace vorn::platform {

struct TPool;

// Lets go of the result of an open cursor, whose rows end there; true when some were left unread.
bool CloseCursor(TCursor::TImpl& ACursor);

struct TDbConnection::TImpl {
  TDbConnectionManager* Pools = nullptr;
  std::string DefName;
  std::optional<TConnectionParams> OwnParams;
  std::shared_ptr<TPool> Pool;  // the definition's pool while connected through it
  std::unique_ptr<TPhysicalConnection> Physical;
  TFbHandle<Firebird::ITransaction> Transaction;  // the explicit transaction
  std::vector<TCursor::TImpl*> OpenCursors;       // closed before the connection goes
  // A call of this user failed: the physical connection's read transaction is not lent on.
  bool Failed = false;

  TPhysicalConnection& Require();  // opens the connection when it is not
  Firebird::ITransaction* ActiveTransaction() const { return Transaction.Get(); }
  // The explicit transaction when there is one, else the physical connection's read transaction.
  Firebird::ITransaction* ReadingTransaction();
  // Replaces a physical connection found broken by a working one (no explicit transaction).
  void Reconnect();
  void Track(TCursor::TImpl* ACursor);
  void Untrack(TCursor::TImpl* ACursor);
  void Disconnect();

  // Runs AWork; when it finds the connection broken before anything of the connection's user
  // depends on it (no explicit transaction, no open cursor), the connection is replaced by a
  // working one and the work runs once more: a pooled connection lent without a check, or a
  // restarted server, costs no failed request. Not once a commit was sent (ACommitting): the work
  // may have been stored. A broken connection is never lent again.
  template <typename F>
  void Retrying(F&& AWork, const bool* ACommitting = nullptr) {
    try {
      AWork();
    } catch (const EDatabaseError& e) {
      Failed = true;
      const bool alone = !Transaction && OpenCursors.empty() && !(ACommitting && *ACommitting);
      // The client reports the fate of a call it deferred with a later one, in words of that
      // one ("attempt to reopen an open cursor"): a failure on its own is checked with the server.
      const bool broken = e.ConnectionBroken || (alone && Physical && !Physical->Alive());
      if (!broken || !alone) {
        if (broken && Physical) Physical->Broken = true;
        throw;
      }
      Reconnect();
      AWork();
    }
  }
};

}  // namespace vorn::platform
