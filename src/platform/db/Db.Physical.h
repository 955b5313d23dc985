#pragma once
// One physical attachment with the statements prepared on it.

#include "Db.Charset.h"
#include "Db.Connection.h"
#include "Firebird.Client.h"
#include "Firebird.Values.h"

#include <chrono>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace vorn::platform {

// The address the client library attaches to: "host/port:path", "host:path", or the path alone
// (embedded access) when no server is named.
std::string AttachAddress(const TConnectionParams& AParams);

struct TPreparedStatement {
  TFbHandle<Firebird::IStatement> Statement;
  TFbHandle<Firebird::IMessageMetadata> Input;
  TFbHandle<Firebird::IMessageMetadata> Output;  // empty when the statement returns nothing
  unsigned Type = 0;                             // isc_info_sql_stmt_*
  bool HasCursor = false;
  // Described once at prepare time, not at every run.
  std::vector<TFbColumn> InputColumns;
  std::vector<TFbColumn> OutputColumns;
};

class TPhysicalConnection {
 public:
  // Attaches through AClient, which the connection, its statements and transactions hold on to.
  TPhysicalConnection(std::shared_ptr<const TFbClient> AClient, const TConnectionParams& AParams);
  ~TPhysicalConnection();
  TPhysicalConnection(const TPhysicalConnection&) = delete;
  TPhysicalConnection& operator=(const TPhysicalConnection&) = delete;

  const TFbClient& Client() const { return *FClient; }
  Firebird::IAttachment* Attachment() const { return FAttachment.Get(); }
  const TCharset& Charset() const { return FCharset; }
  int Dialect() const { return FDialect; }

  bool Alive();  // a cheap round trip to the server
  // A transaction on this attachment; when its rollback fails, the connection is marked Broken.
  // A read-only one is read committed.
  TFbHandle<Firebird::ITransaction> StartTransaction(
      bool AReadOnly, TIsolation AIsolation = TIsolation::ReadCommitted);
  // Read-only and read committed, shared by the reads outside an explicit transaction of every
  // user of this attachment in turn, started at the first read: a borrowing costs no round trip
  // to start or end it. Firebird starts such transactions pre-committed (they hold back neither
  // garbage collection nor the oldest active transaction) and each statement of one sees what is
  // committed when it starts, as a fresh transaction would.
  Firebird::ITransaction* ReadTransaction();
  // Ends the read transaction (the next read starts another); on failure the connection is Broken.
  void EndReadTransaction();
  // Ends the read transaction when it is older than AMaxAge.
  void AgeReadTransaction(std::chrono::steady_clock::duration AMaxAge);
  // Cancels the operation running on the attachment; its caller gets an EDatabaseError. Safe from
  // another thread than the one using the connection.
  void CancelOperation();
  // The prepared statement for AText (UTF-8), from the cache when it is there and not in use.
  std::shared_ptr<TPreparedStatement> Prepare(const std::string& AText,
                                              Firebird::ITransaction* ATransaction);

  bool Broken = false;
  std::chrono::steady_clock::time_point LastUsed;

 private:
  using TCacheList = std::list<std::pair<std::string, std::shared_ptr<TPreparedStatement>>>;
  std::shared_ptr<TPreparedStatement> PrepareNew(const std::string& AText,
                                                 Firebird::ITransaction* ATransaction);

  std::shared_ptr<const TFbClient> FClient;  // first, so it outlives everything ended through it
  TFbHandle<Firebird::IAttachment> FAttachment;
  TFbHandle<Firebird::ITransaction> FReadTransaction;
  std::chrono::steady_clock::time_point FReadStarted;
  TCharset FCharset;
  int FDialect = 3;
  TCacheList FCache;  // most recently used first; freed before the attachment detaches
  std::unordered_map<std::string, TCacheList::iterator> FCacheIndex;
};

}  // namespace vorn::platform
