/*
 * Lends physical connections from one pool per definition name and runs transactions on them. Open
 * reaches Reconnect, which finds the pool through the manager's slot and borrows with Acquire;
 * Close reaches Disconnect, which ends cursors and the transaction before Release takes the
 * connection back. The manager, each slot and each pool have a lock of their own, and connecting,
 * checking and detaching are done outside the pool's lock so that one slow server call does not
 * hold up other borrowers. A cleaner thread, running between Start and Stop, closes connections
 * idle for too long.
 */
#include "Db.Connection.Impl.h"
#include "Db.SqlText.h"
#include "Text.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace vorn::platform {

using namespace Firebird;
using TClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// A read transaction is restarted at the end of the borrowing in which it reaches this age, one
// round trip a minute: what a long-lived transaction keeps on the server stays bounded.
constexpr auto kReadTransactionMaxAge = std::chrono::minutes(1);

}  // namespace

// ---- Pools ----

struct TPool {
  std::shared_ptr<const TConnectionDefinition> Def;
  TPoolOptions Options;  // the definition's
  int MaxItems;

  std::mutex Lock;
  std::condition_variable Freed;
  std::vector<std::unique_ptr<TPhysicalConnection>> Idle;  // most recently used last
  std::vector<TPhysicalConnection*> Borrowed;              // out with their users
  bool Closed = false;  // taken out of the manager: what comes back is closed, not kept
  // Places taken: idle and borrowed connections plus those being opened or checked at the moment,
  // which are in neither list. It does not go above MaxItems.
  int Open = 0;
  // Counts attempts to open a connection, failed ones included; it does not go down.
  long Opened = 0;
  bool EverConnected = false;  // a physical connection has once been opened
  int Waiting = 0;
  TClock::time_point LastCleanup = TClock::now();
  THistogram BorrowTime;  // from asking for a connection to holding one, lent ones only

  // Members are initialised in the order they are declared, and here each of the three needs the
  // one before it, so Def, Options and MaxItems must stay in that order. A maximum of 0 or less
  // counts as 1.
  explicit TPool(std::shared_ptr<const TConnectionDefinition> ADef)
      : Def(std::move(ADef)), Options(Def->Pool), MaxItems(std::max(1, Options.MaximumItems)) {}

  // A new connection goes through ALoader's client.
  std::unique_ptr<TPhysicalConnection> Acquire(milliseconds ATimeout, TFbClientLoader& ALoader) {
    // The deadline limits only the wait for a free place; checking or opening a connection takes
    // its own time on top.
    const auto deadline = TClock::now() + ATimeout;
    std::unique_lock guard(Lock);
    for (;;) {
      if (!Idle.empty()) {
        // Taking the most recently used one lets the others grow old enough to expire when the
        // load falls.
        auto item = std::move(Idle.back());
        Idle.pop_back();
        guard.unlock();
        // One used a moment ago is lent without a round trip; Retrying makes up for it if it turns
        // out broken. While Alive asks the server without the lock, Open still counts this item,
        // so nobody else can take its place.
        if (TClock::now() - item->LastUsed < Options.CheckAfterIdle || item->Alive())
          return Lend(std::move(item));
        item.reset();  // dropped by the server (restart, shutdown): open another
        guard.lock();
        --Open;
        continue;
      }
      if (Open < MaxItems) {
        // The place is taken before the lock is let go; otherwise several callers could connect at
        // once and exceed MaxItems.
        ++Open;
        ++Opened;
        guard.unlock();
        try {
          auto item = std::make_unique<TPhysicalConnection>(ALoader.Client(), Def->Params);
          {
            std::lock_guard connected(Lock);
            EverConnected = true;
          }
          return Lend(std::move(item));
        } catch (...) {
          // The reserved place is given back and one waiter woken, which would otherwise sleep
          // until its deadline although it could now try to connect itself.
          guard.lock();
          --Open;
          Freed.notify_one();
          throw;
        }
      }
      ++Waiting;
      const bool timedOut = Freed.wait_until(guard, deadline) == std::cv_status::timeout;
      --Waiting;
      // A wake-up promises nothing, as another caller may have been quicker, so the loop looks
      // again and waits on towards the same deadline. Even a time-out is final only if there is
      // still neither an idle connection nor a free place.
      if (timedOut && Idle.empty() && Open >= MaxItems)
        throw EDatabaseError("No free connection in the pool of '" + Def->Name + "': all " +
                             std::to_string(MaxItems) + " connections stayed in use for " +
                             std::to_string(ATimeout.count()) + " ms");
    }
  }

  // Takes the lock itself, so the caller must not hold it. From here until Release, CancelBorrowed
  // can reach the connection.
  std::unique_ptr<TPhysicalConnection> Lend(std::unique_ptr<TPhysicalConnection> AItem) {
    std::lock_guard guard(Lock);
    Borrowed.push_back(AItem.get());
    return AItem;
  }

  void Release(std::unique_ptr<TPhysicalConnection> AItem) {
    std::unique_lock guard(Lock);
    Borrowed.erase(std::remove(Borrowed.begin(), Borrowed.end(), AItem.get()), Borrowed.end());
    // A connection that is not kept frees its place, and the waiter woken below opens one of its
    // own.
    if (AItem->Broken || !Options.Pooled || Closed) {
      --Open;
      guard.unlock();
      Freed.notify_one();
      return;  // AItem detaches here, outside the lock
    }
    // Idle time counts from here, both for the check in Acquire and for the expiry in TakeExpired.
    AItem->LastUsed = TClock::now();
    Idle.push_back(std::move(AItem));
    guard.unlock();
    Freed.notify_one();
  }

  // A borrowed connection leaves Borrowed only under the lock, so none is freed while cancelled.
  void CancelBorrowed() {
    std::lock_guard guard(Lock);
    for (auto* connection : Borrowed) connection->CancelOperation();
  }

  // Takes out the idle connections whose time is up; the caller closes them outside the lock.
  std::vector<std::unique_ptr<TPhysicalConnection>> TakeExpired(TClock::time_point ANow,
                                                                bool AAll) {
    std::vector<std::unique_ptr<TPhysicalConnection>> result;
    std::lock_guard guard(Lock);
    // The cleaner calls several times a second, but each pool is gone through only once per
    // CleanupTimeout. A connection can therefore outlive its ExpireTimeout: with a cleanup every
    // 30 s and an expiry of 90 s, one that is 89 s old at one round goes at the next, at about 119
    // s.
    if (!AAll && ANow - LastCleanup < Options.CleanupTimeout) return result;
    LastCleanup = ANow;
    for (auto it = Idle.begin(); it != Idle.end();) {
      if (AAll || ANow - (*it)->LastUsed >= Options.ExpireTimeout) {
        result.push_back(std::move(*it));
        it = Idle.erase(it);
        --Open;
      } else {
        ++it;
      }
    }
    return result;
  }

  // Closes the idle connections now; borrowed ones close as they come back.
  void Close() {
    {
      std::lock_guard guard(Lock);
      // Set before the idle connections are taken out, so that one coming back in between is
      // dropped by Release and not left behind in Idle.
      Closed = true;
    }
    TakeExpired(TClock::now(), true);
  }
};

// ---- Manager ----

struct TDbConnectionManager::TImpl {
  // One slot per name; its own lock makes registering atomic per name.
  struct TSlot {
    std::mutex Lock;
    // Null until the registration has finished, and again after Remove. It is written under Lock
    // but with atomic operations, because Pools and RemoveIfNeverConnected read it without taking
    // that lock.
    std::shared_ptr<TPool> Pool;
  };

  TFbClientLoader Client;
  // Guards Slots and AcquireTimeout. DefineOnce takes it while holding a slot's lock, so locking a
  // slot while holding this one could deadlock; Pool and Remove let go of it first.
  mutable std::mutex Lock;
  std::map<std::string, std::shared_ptr<TSlot>> Slots;
  milliseconds AcquireTimeout{30000};

  std::mutex CleanerLock;
  std::condition_variable CleanerWake;
  bool Stopping = false;
  std::thread Cleaner;

  std::shared_ptr<TSlot> Slot(const std::string& AName, bool ACreate) {
    std::lock_guard guard(Lock);
    const auto it = Slots.find(AName);
    if (it != Slots.end()) return it->second;
    if (!ACreate) return nullptr;
    return Slots[AName] = std::make_shared<TSlot>();
  }

  // Forgets AName when its slot is still ASlot (a waiter may hold a slot dropped meanwhile).
  void Erase(const std::string& AName, const std::shared_ptr<TSlot>& ASlot) {
    std::lock_guard guard(Lock);
    const auto it = Slots.find(AName);
    if (it != Slots.end() && it->second == ASlot) Slots.erase(it);
  }

  bool Holds(const std::string& AName, const std::shared_ptr<TSlot>& ASlot) const {
    std::lock_guard guard(Lock);
    const auto it = Slots.find(AName);
    return it != Slots.end() && it->second == ASlot;
  }

  std::shared_ptr<TPool> Pool(const std::string& AName) const {
    std::shared_ptr<TSlot> found;
    {
      std::lock_guard guard(Lock);
      const auto it = Slots.find(AName);
      if (it == Slots.end()) return nullptr;
      found = it->second;
    }
    // Waits for a registration of this name in progress, so the caller gets the finished pool, or
    // null if it failed.
    std::lock_guard guard(found->Lock);
    return found->Pool;
  }

  // Leaves out names still being registered instead of waiting for them. The shared pointers keep
  // the pools alive for the caller even if they are removed meanwhile.
  std::vector<std::shared_ptr<TPool>> Pools() const {
    std::vector<std::shared_ptr<TPool>> result;
    std::lock_guard guard(Lock);
    for (const auto& [name, slot] : Slots)
      if (auto pool = std::atomic_load(&slot->Pool)) result.push_back(std::move(pool));
    return result;
  }

  // Stopping is set under the lock so that the cleaner cannot miss it between testing it and going
  // to sleep. A second call finds nothing to join, so Stop followed by the destructor is fine. The
  // flag is not cleared, so Start does nothing after a Stop.
  void StopCleaner() {
    {
      std::lock_guard guard(CleanerLock);
      Stopping = true;
    }
    CleanerWake.notify_all();
    if (Cleaner.joinable()) Cleaner.join();
  }

  void CleanLoop() {
    std::unique_lock guard(CleanerLock);
    while (!CleanerWake.wait_for(guard, milliseconds(250), [&] { return Stopping; })) {
      // Detaching may take long, and the lock is let go so that StopCleaner can set its flag
      // meanwhile; its join still waits for this round to end.
      guard.unlock();
      const auto now = TClock::now();
      for (const auto& pool : Pools()) pool->TakeExpired(now, false);  // closed as they go
      guard.lock();
    }
  }
};

TDbConnectionManager::TDbConnectionManager() : FImpl(std::make_unique<TImpl>()) {}

void TDbConnectionManager::Start() {
  std::lock_guard guard(FImpl->CleanerLock);
  if (FImpl->Cleaner.joinable() || FImpl->Stopping) return;
  FImpl->Cleaner = std::thread([impl = FImpl.get()] { impl->CleanLoop(); });
}

void TDbConnectionManager::Stop() {
  FImpl->StopCleaner();
}

void TDbConnectionManager::UseClientLibrary(const std::string& APath) {
  FImpl->Client.UseLibrary(APath);
}

std::shared_ptr<const TFbClient> TDbConnectionManager::Client() {
  return FImpl->Client.Client();
}

TDbConnectionManager::~TDbConnectionManager() {
  // The cleaner works on FImpl, so it must have ended before the members are destroyed.
  FImpl->StopCleaner();
  for (const auto& pool : FImpl->Pools()) pool->Close();
}

bool TDbConnectionManager::IsDefined(const std::string& AName) const {
  return FImpl->Pool(AName) != nullptr;
}

// Callers defining the same name queue at the slot's lock: the first runs AMake, the others then
// find its pool and return. AMake runs under that lock, so it must not ask this manager about the
// same name.
void TDbConnectionManager::DefineOnce(const std::string& AName,
                                      const std::function<TConnectionDefinition()>& AMake) {
  for (;;) {
    const auto slot = FImpl->Slot(AName, true);
    std::lock_guard guard(slot->Lock);
    if (std::atomic_load(&slot->Pool)) return;
    // A pool stored in a slot that is no longer in the map could not be found by anyone, so a
    // fresh slot is asked for.
    if (!FImpl->Holds(AName, slot)) continue;  // dropped while this caller waited
    TConnectionDefinition def;
    try {
      def = AMake();
    } catch (...) {
      FImpl->Erase(AName, slot);  // a failed registration leaves no trace
      throw;
    }
    // The registered name wins over whatever AMake filled in; RemoveIfNeverConnected finds the
    // slot by it.
    def.Name = AName;
    auto pool =
        std::make_shared<TPool>(std::make_shared<const TConnectionDefinition>(std::move(def)));
    std::atomic_store(&slot->Pool, std::move(pool));
    return;
  }
}

bool TDbConnectionManager::RemoveIfNeverConnected(
    const std::shared_ptr<const TConnectionDefinition>& ADefinition) {
  std::lock_guard guard(FImpl->Lock);
  const auto it = FImpl->Slots.find(ADefinition->Name);
  if (it == FImpl->Slots.end()) return false;
  const auto pool = std::atomic_load(&it->second->Pool);
  if (!pool || pool->Def != ADefinition) return false;  // being registered, or registered anew
  {
    std::lock_guard poolGuard(pool->Lock);
    // Open also counts a first connection still being opened, so a definition is not dropped in
    // the middle of an attempt.
    if (pool->EverConnected || pool->Open > 0) return false;
  }
  FImpl->Slots.erase(it);
  return true;
}

// Counts names still being registered too, which Names leaves out.
std::size_t TDbConnectionManager::Count() const {
  std::lock_guard guard(FImpl->Lock);
  return FImpl->Slots.size();
}

std::shared_ptr<const TConnectionDefinition> TDbConnectionManager::Find(
    const std::string& AName) const {
  const auto pool = FImpl->Pool(AName);
  return pool ? pool->Def : nullptr;
}

// The slot leaves the map first, so whoever defines the name from then on starts a new one.
// Locking the old slot then waits for a registration in progress, whose pool is taken out and
// closed as well.
void TDbConnectionManager::Remove(const std::string& AName) {
  std::shared_ptr<TImpl::TSlot> slot;
  {
    std::lock_guard guard(FImpl->Lock);
    const auto it = FImpl->Slots.find(AName);
    if (it == FImpl->Slots.end()) return;
    slot = it->second;
    FImpl->Slots.erase(it);
  }
  std::shared_ptr<TPool> pool;
  {
    std::lock_guard guard(slot->Lock);
    pool = std::atomic_exchange(&slot->Pool, std::shared_ptr<TPool>());
  }
  // Connections still borrowed go back to the detached pool and close there.
  if (pool) pool->Close();
}

void TDbConnectionManager::Shutdown() {
  // The names are copied first because Remove takes the same lock.
  std::vector<std::string> names;
  {
    std::lock_guard guard(FImpl->Lock);
    for (const auto& [name, slot] : FImpl->Slots) names.push_back(name);
  }
  for (const auto& name : names) Remove(name);
}

void TDbConnectionManager::ShutdownClientLibrary() {
  if (const auto client = FImpl->Client.Loaded()) client->Shutdown();
}

// Reaches only connections borrowed from a pool, not those opened with a component's own
// parameters.
void TDbConnectionManager::CancelRunning() {
  for (const auto& pool : FImpl->Pools()) pool->CancelBorrowed();
}

void TDbConnectionManager::SetAcquireTimeoutMs(int AMs) {
  std::lock_guard guard(FImpl->Lock);
  FImpl->AcquireTimeout = milliseconds(AMs);
}

// A name that is not defined gives the default figures, not an error.
TDbConnectionManager::TPoolStats TDbConnectionManager::Stats(const std::string& AName) const {
  TPoolStats stats;
  if (const auto pool = FImpl->Pool(AName)) {
    std::lock_guard guard(pool->Lock);
    stats.Open = pool->Open;
    stats.Idle = static_cast<int>(pool->Idle.size());
    stats.Opened = pool->Opened;
    stats.Waiting = pool->Waiting;
    stats.Borrowed = static_cast<int>(pool->Borrowed.size());
    stats.BorrowTime = pool->BorrowTime.Snapshot();
  }
  return stats;
}

std::vector<std::string> TDbConnectionManager::Names() const {
  std::vector<std::string> names;
  for (const auto& pool : FImpl->Pools()) names.push_back(pool->Def->Name);
  return names;
}

// ---- Connection component ----

TPhysicalConnection& TDbConnection::TImpl::Require() {
  if (!Physical) throw EDatabaseError("Connection is not open");
  return *Physical;
}

void TDbConnection::TImpl::Track(TCursor::TImpl* ACursor) {
  if (std::find(OpenCursors.begin(), OpenCursors.end(), ACursor) == OpenCursors.end())
    OpenCursors.push_back(ACursor);
}

void TDbConnection::TImpl::Untrack(TCursor::TImpl* ACursor) {
  OpenCursors.erase(std::remove(OpenCursors.begin(), OpenCursors.end(), ACursor),
                    OpenCursors.end());
}

void TDbConnection::TImpl::Disconnect() {
  bool unfinished = false;  // a cursor closed before its last row
  while (!OpenCursors.empty()) {
    // The cursor leaves the list before it is closed, so the loop ends whether or not closing it
    // also calls Untrack.
    auto* cursor = OpenCursors.back();
    OpenCursors.pop_back();
    // CloseCursor must stand on the left: after a first unfinished cursor, the other order would
    // skip the call and leave the remaining cursors open.
    unfinished = CloseCursor(*cursor) || unfinished;
  }
  Transaction.Reset();  // rolls back what was not committed
  if (!Physical) return;
  // The client sends the close of a cursor along with the attachment's next call: one is made now
  // so that the server lets go of the cursor before the connection waits in the pool.
  if (unfinished && Pool && !Failed) Physical->Alive();
  // The read transaction goes on with the attachment's next user unless this one met an error:
  // what a failed or cancelled call left behind in it is not passed on.
  if (std::exchange(Failed, false))
    Physical->EndReadTransaction();
  else
    Physical->AgeReadTransaction(kReadTransactionMaxAge);
  if (Pool)
    Pool->Release(std::move(Physical));
  else
    Physical.reset();
  Pool.reset();
}

ITransaction* TDbConnection::TImpl::ReadingTransaction() {
  if (Transaction) return Transaction.Get();
  return Require().ReadTransaction();
}

// Serves the first opening as well as the replacement of a broken connection, which is marked so
// that Release drops it. A definition name takes precedence over own parameters; without a name
// the parameters must be set, as Open checks.
void TDbConnection::TImpl::Reconnect() {
  if (Physical) Physical->Broken = true;
  Disconnect();
  if (DefName.empty()) {
    auto client = Pools ? Pools->Client() : std::make_shared<const TFbClient>(ClientLibraryFile());
    Physical = std::make_unique<TPhysicalConnection>(std::move(client), *OwnParams);
    return;
  }
  if (!Pools) throw EDatabaseError("Connection definition '" + DefName + "' has no pools to name");
  auto& manager = *Pools;
  Pool = manager.FImpl->Pool(DefName);
  if (!Pool) throw EDatabaseError("Connection definition '" + DefName + "' is not defined");
  milliseconds timeout;
  {
    // Only the copy is made under the manager's lock; holding it through Acquire would block every
    // other user of the manager for as long as this one waits.
    std::lock_guard guard(manager.FImpl->Lock);
    timeout = manager.FImpl->AcquireTimeout;
  }
  try {
    const auto asked = TClock::now();
    Physical = Pool->Acquire(timeout, manager.FImpl->Client);
    Pool->BorrowTime.Observe(TClock::now() - asked);
  } catch (...) {
    Pool.reset();
    throw;
  }
}

TDbConnection::TDbConnection() : FImpl(std::make_unique<TImpl>()) {}

TDbConnection::TDbConnection(TDbConnectionManager& APools) : TDbConnection() {
  FImpl->Pools = &APools;
}

TDbConnection& TDbConnection::Pools(TDbConnectionManager& APools) {
  // Moving to another manager gives the connection back to the pool it came from; naming the same
  // manager again changes nothing.
  if (Connected() && &APools != FImpl->Pools) Close();
  FImpl->Pools = &APools;
  return *this;
}

TDbConnection::~TDbConnection() {
  try {
    Close();
  } catch (...) {
    // Returning the connection only releases resources; nothing may escape a destructor.
  }
}

TDbConnection& TDbConnection::ConnectionDefName(const std::string& AName) {
  // A different name closes the connection, rolling back an open transaction, and the next Open
  // goes to the new definition. The same name leaves the connection open.
  if (Connected() && AName != FImpl->DefName) Close();
  FImpl->DefName = AName;
  return *this;
}

const std::string& TDbConnection::ConnectionDefName() const {
  return FImpl->DefName;
}

TDbConnection& TDbConnection::Params(TConnectionParams AParams) {
  // Does not touch an open connection: the parameters count at the next opening, and only while no
  // definition name is set.
  FImpl->OwnParams = std::move(AParams);
  return *this;
}

std::string TDbConnection::DriverId() const {
  if (!FImpl->DefName.empty())
    if (const auto def = FImpl->Pools ? FImpl->Pools->Find(FImpl->DefName) : nullptr)
      return def->DriverId;
  return "FB";
}

void TDbConnection::Open() {
  if (Connected()) return;
  if (FImpl->DefName.empty() && !FImpl->OwnParams)
    throw EDatabaseError("No connection definition name and no parameters to connect with");
  FImpl->Reconnect();
}

void TDbConnection::Close() {
  FImpl->Disconnect();
}

bool TDbConnection::Connected() const {
  return FImpl->Physical != nullptr;
}

void TDbConnection::StartTransaction(TIsolation AIsolation) {
  Open();
  if (FImpl->Transaction) throw EDatabaseError("A transaction is already active");
  // The work asks Require each time it runs, because a retry has put another physical connection
  // in place of the broken one.
  FImpl->Retrying(
      [&] { FImpl->Transaction = FImpl->Require().StartTransaction(false, AIsolation); });
}

void TDbConnection::Commit() {
  if (!FImpl->Transaction) throw EDatabaseError("No active transaction to commit");
  TFbStatus status(FImpl->Require().Client());
  FImpl->Transaction->commit(&status);
  // Reached only when the commit succeeded. If it raises, the handle stays set, InTransaction
  // remains true and Rollback can still end the transaction.
  FImpl->Transaction.Release();
}

void TDbConnection::Rollback() {
  // Nothing to roll back is no error, so a caller may roll back without asking first.
  if (!FImpl->Transaction) return;
  TFbStatus status(FImpl->Require().Client());
  try {
    FImpl->Transaction->rollback(&status);
    FImpl->Transaction.Release();
  } catch (const EDatabaseError&) {
    // Whether the transaction is still open on the server is unknown: the attachment goes.
    FImpl->Transaction.Reset();
    if (FImpl->Physical) FImpl->Physical->Broken = true;
    throw;
  }
}

bool TDbConnection::InTransaction() const {
  return static_cast<bool>(FImpl->Transaction);
}

TTransaction::TTransaction(TDbConnection& AConnection, TIsolation AIsolation)
    : FConnection(AConnection) {
  FConnection.StartTransaction(AIsolation);
}

TTransaction::~TTransaction() {
  // FDone keeps this guard from rolling back a later transaction, begun on the same connection
  // after its own was committed. The second test covers one already rolled back by hand.
  if (FDone || !FConnection.InTransaction()) return;
  try {
    FConnection.Rollback();
  } catch (const EDatabaseError&) {
    // Rollback marked the attachment broken; the pool drops it.
  }
}

void TTransaction::Commit() {
  FConnection.Commit();
  // Set only after the commit went through, so that the destructor rolls back when it raised.
  FDone = true;
}

// ---- Outside any pool ----

void CreateDatabase(const TFbClient& AClient, const std::string& ASql) {
  TFbStatus status(AClient);
  // Firebird sets this when the statement was a CREATE DATABASE; for other statements the call
  // returns no attachment.
  FB_BOOLEAN isCreate = FB_FALSE;
  TFbHandle<IAttachment> attachment(
      AClient, AClient.Util()->executeCreateDatabase(&status, static_cast<unsigned>(ASql.size()),
                                                     ASql.c_str(), 3, &isCreate));
  if (!isCreate) throw EDatabaseError("Not a CREATE DATABASE statement");
}

void ExecuteScript(TDbConnection& AConnection, const std::string& AScript) {
  AConnection.Open();
  auto& physical = AConnection.Impl().Require();
  // Each statement runs and commits in its own transaction, apart from the connection's explicit
  // one, so that later statements can use the tables that earlier ones created. When one fails,
  // those before it stay committed and the rest are not run.
  for (const auto& statement : SplitSqlScript(AScript)) {
    auto transaction = physical.StartTransaction(false);
    const auto wire = physical.Charset().FromUtf8(statement);
    TFbStatus status(physical.Client());
    physical.Attachment()->execute(&status, transaction.Get(), static_cast<unsigned>(wire.size()),
                                   wire.c_str(), static_cast<unsigned>(physical.Dialect()), nullptr,
                                   nullptr, nullptr, nullptr);
    transaction->commit(&status);
    transaction.Release();
  }
}

}  // namespace vorn::platform
