#pragma once
// Named connection definitions, their pools, and the connection component that borrows from them.

#include "Db.Types.h"
#include "Metrics.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorn::platform {

// Where a connection attaches and as whom.
struct TConnectionParams {
  std::string Server;    // host name or address; empty: embedded access to a local file
  std::string Port;      // empty: the server's default port
  std::string Database;  // path of the database file (on the server)
  std::string User;
  std::string Password;
  std::string CharacterSet;  // "WIN1252", "UTF8", ... compared without regard to case; "" is NONE
  int Dialect = 3;
  // When set, the database owner switches the database's synchronous writes on or off.
  std::optional<bool> ForcedWrites = std::nullopt;
};

// How the pool of a definition lends and keeps its connections.
struct TPoolOptions {
  bool Pooled = true;     // false: a connection given back is closed, not kept
  int MaximumItems = 50;  // physical connections open at most (1 at the least)
  std::chrono::milliseconds CleanupTimeout{30000};  // how often idle connections are looked at
  std::chrono::milliseconds ExpireTimeout{90000};   // an idle connection is closed after this
  // A connection back from use more recently than this is lent without asking the server whether
  // it is alive.
  std::chrono::milliseconds CheckAfterIdle{2000};
};

struct TConnectionDefinition {
  std::string Name;
  std::string DriverId = "FB";
  TConnectionParams Params;
  TPoolOptions Pool;
};

class TFbClient;

// What a write transaction sees of the changes of concurrent ones.
enum class TIsolation {
  // Each statement sees what is committed when it starts.
  ReadCommitted,
  // The transaction sees the database as it was at its start. A row that a concurrent
  // transaction changed or removed and committed meanwhile fails the statement that changes it
  // with an update conflict (EDatabaseError::UpdateConflict); read committed, Firebird 3 reports
  // a row removed meanwhile only in words ("cannot update erased record").
  Snapshot,
};

// A registry of definitions, one pool per definition, and the Firebird client library its
// connections go through, loaded at the first connection. Its owner makes it, starts it (the thread
// that closes expired idle connections) and destroys it, after the connections borrowed from it
// and before the process exits: the client library tears itself down at exit in an order of its
// own, and an attachment freed after that crashes.
class TDbConnectionManager {
 public:
  TDbConnectionManager();
  // Stops the cleaner, closes idle connections; borrowed ones close when they come back.
  ~TDbConnectionManager();
  // Starts the cleaner thread; a second call does nothing.
  void Start();
  // Stops the cleaner thread and waits for it; it does not start again. The destructor stops it;
  // an owner that never destroys the manager stops it before the process exits.
  void Stop();
  // Chooses the client library file; only effective before the first connection. Without it,
  // "libfbclient.so" beside the executable, else the system's library (ClientLibraryFile).
  void UseClientLibrary(const std::string& APath);
  // The client of this manager's connections, loaded on the first call.
  std::shared_ptr<const TFbClient> Client();

  bool IsDefined(const std::string& AName) const;
  // Registers the definition that AMake returns unless AName is already known. Checking and
  // registering is one step per name: concurrent callers for one name run AMake once and share
  // the result. When AMake throws, nothing is registered and the error reaches the caller.
  void DefineOnce(const std::string& AName, const std::function<TConnectionDefinition()>& AMake);
  std::shared_ptr<const TConnectionDefinition> Find(const std::string& AName) const;
  // Drops a definition and closes its idle connections (tests; a restarted demo).
  void Remove(const std::string& AName);
  // Drops the registration ADefinition (as Find returned it) when it has never opened a
  // connection and has none being opened, so a name leading nowhere does not stay registered;
  // true when dropped. A definition that has once connected stays, as does a newer registration
  // of the same name.
  bool RemoveIfNeverConnected(const std::shared_ptr<const TConnectionDefinition>& ADefinition);
  // Names registered or being registered.
  std::size_t Count() const;
  // Removes every definition: idle connections close now, borrowed ones when they come back. The
  // host runs it at unload, while the client library is whole.
  void Shutdown();
  // The process's last step with the databases, after Shutdown and once nothing is borrowed:
  // shuts the client library down (TFbClient::Shutdown) when a connection ever loaded it. No
  // connection can be opened afterwards, through this manager or another one sharing the library.
  void ShutdownClientLibrary();
  // Cancels the operation running on every borrowed connection (a stop that cannot wait longer):
  // each caller gets an EDatabaseError, the connection stays usable.
  void CancelRunning();
  // Bounded wait for a free pooled connection before failing with a clear message.
  void SetAcquireTimeoutMs(int AMs);

  struct TPoolStats {
    int Open = 0;      // physical connections alive
    int Idle = 0;      // of which idle in the pool
    long Opened = 0;   // physical connections opened since the definition was registered
    int Waiting = 0;   // borrowers waiting for a connection to come free
    int Borrowed = 0;  // out with their users
    THistogramSnapshot BorrowTime;  // how long lending a connection took
  };
  TPoolStats Stats(const std::string& AName) const;
  // The names of the definitions that have a pool, in name order.
  std::vector<std::string> Names() const;

  TDbConnectionManager(const TDbConnectionManager&) = delete;
  TDbConnectionManager& operator=(const TDbConnectionManager&) = delete;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
  friend class TDbConnection;
};

// The connection component of a request: bound to a definition name of a manager (pooled) or to
// parameters of its own (unpooled, through the manager's client when it names one, else a client
// loaded from ClientLibraryFile()); Open borrows a working physical connection, Close or
// destruction returns it. A transaction that is still active at Close/destruction is rolled back.
class TDbConnection {
 public:
  TDbConnection();  // unpooled, or pooled once Pools names a manager
  explicit TDbConnection(TDbConnectionManager& APools);
  ~TDbConnection();
  TDbConnection(const TDbConnection&) = delete;
  TDbConnection& operator=(const TDbConnection&) = delete;

  // The manager whose definitions ConnectionDefName names.
  TDbConnection& Pools(TDbConnectionManager& APools);
  TDbConnection& ConnectionDefName(const std::string& AName);
  const std::string& ConnectionDefName() const;
  TDbConnection& Params(TConnectionParams AParams);  // own parameters, used when no def name
  std::string DriverId() const;                      // the definition's, "FB" for own parameters

  void Open();  // throws EDatabaseError with the client's message
  void Close();
  bool Connected() const;

  void StartTransaction(TIsolation AIsolation = TIsolation::ReadCommitted);  // read-write
  void Commit();
  void Rollback();
  bool InTransaction() const;

  struct TImpl;
  TImpl& Impl() const { return *FImpl; }  // for the statements that run on it

 private:
  std::unique_ptr<TImpl> FImpl;
};

// A write transaction for a scope: started on construction, rolled back on destruction unless
// Commit ran. A rollback that fails in the destructor leaves the attachment to the pool to drop.
class TTransaction {
 public:
  explicit TTransaction(TDbConnection& AConnection,
                        TIsolation AIsolation = TIsolation::ReadCommitted);
  ~TTransaction();
  TTransaction(const TTransaction&) = delete;
  TTransaction& operator=(const TTransaction&) = delete;

  void Commit();

 private:
  TDbConnection& FConnection;
  bool FDone = false;
};

// Creates a database file through a server (test bed, demo). ASql is the whole statement, e.g.
// "create database '127.0.0.1/3055:/x/y.fdb' user 'SYSDBA' password '...' default character set
// WIN1252"; it is executed with AClient's execute-immediate without an attachment.
void CreateDatabase(const TFbClient& AClient, const std::string& ASql);
// Runs a script of statements separated by ";" (no SET TERM), each in its own transaction.
void ExecuteScript(TDbConnection& AConnection, const std::string& AScript);

}  // namespace vorn::platform
