#include "Db.Connection.Impl.h"
#include "Db.Query.h"
#include "Db.SqlText.h"
#include "Text.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace vorn::platform {

using namespace Firebird;
using TClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

int IntParam(const TConnectionDefinition& ADef, std::string_view AKey, int ADefault) {
  const auto Text = ADef.Param(AKey);
  try {
    return Text.empty() ? ADefault : std::stoi(Text);
  } catch (const std::exception&) {
    return ADefault;
  }
}

bool IsTrue(const std::string& AText) {
  return SameText(AText, "True") || AText == "1";
}

}  // namespace

// ---- Pools ----

struct TPool {
  std::shared_ptr<const TConnectionDefinition> Def;
  TAttachOptions Options;
  bool Pooled = true;
  int MaxItems = 50;
  milliseconds Expire{90000};
  milliseconds Cleanup{30000};

  std::mutex Lock;
  std::condition_variable Freed;
  std::vector<std::unique_ptr<TPhysicalConnection>> Idle;  // most recently used last
  int Open = 0;
  long Opened = 0;
  int Waiting = 0;
  TClock::time_point LastCleanup = TClock::now();

  explicit TPool(std::shared_ptr<const TConnectionDefinition> ADef)
      : Def(std::move(ADef)), Options(TAttachOptions::FromParams(Def->Params)) {
    Pooled = IsTrue(Def->Param("Pooled"));
    MaxItems = std::max(1, IntParam(*Def, "POOL_MaximumItems", MaxItems));
    Expire = milliseconds(IntParam(*Def, "POOL_ExpireTimeout", static_cast<int>(Expire.count())));
    Cleanup =
        milliseconds(IntParam(*Def, "POOL_CleanupTimeout", static_cast<int>(Cleanup.count())));
  }

  std::unique_ptr<TPhysicalConnection> Acquire(milliseconds ATimeout) {
    const auto Deadline = TClock::now() + ATimeout;
    std::unique_lock Guard(Lock);
    for (;;) {
      if (!Idle.empty()) {
        auto Item = std::move(Idle.back());
        Idle.pop_back();
        Guard.unlock();
        if (Item->Alive()) return Item;
        Item.reset();  // dropped by the server (restart, shutdown): open another
        Guard.lock();
        --Open;
        continue;
      }
      if (Open < MaxItems) {
        ++Open;
        ++Opened;
        Guard.unlock();
        try {
          return std::make_unique<TPhysicalConnection>(Options);
        } catch (...) {
          Guard.lock();
          --Open;
          Freed.notify_one();
          throw;
        }
      }
      ++Waiting;
      const bool TimedOut = Freed.wait_until(Guard, Deadline) == std::cv_status::timeout;
      --Waiting;
      if (TimedOut && Idle.empty() && Open >= MaxItems)
        throw EDatabaseError("No free connection in the pool of '" + Def->Name + "': all " +
                             std::to_string(MaxItems) + " connections stayed in use for " +
                             std::to_string(ATimeout.count()) + " ms");
    }
  }

  void Release(std::unique_ptr<TPhysicalConnection> AItem) {
    std::unique_lock Guard(Lock);
    if (AItem->Broken || !Pooled) {
      --Open;
      Guard.unlock();
      Freed.notify_one();
      return;  // AItem detaches here, outside the lock
    }
    AItem->LastUsed = TClock::now();
    Idle.push_back(std::move(AItem));
    Guard.unlock();
    Freed.notify_one();
  }

  // Takes out the idle connections whose time is up; the caller closes them outside the lock.
  std::vector<std::unique_ptr<TPhysicalConnection>> TakeExpired(TClock::time_point ANow,
                                                                bool AAll) {
    std::vector<std::unique_ptr<TPhysicalConnection>> Result;
    std::lock_guard Guard(Lock);
    if (!AAll && ANow - LastCleanup < Cleanup) return Result;
    LastCleanup = ANow;
    for (auto It = Idle.begin(); It != Idle.end();) {
      if (AAll || ANow - (*It)->LastUsed >= Expire) {
        Result.push_back(std::move(*It));
        It = Idle.erase(It);
        --Open;
      } else {
        ++It;
      }
    }
    return Result;
  }
};

// ---- Manager ----

struct TDbConnectionManager::TImpl {
  // One slot per name; its own lock makes registering atomic per name.
  struct TSlot {
    std::mutex Lock;
    std::shared_ptr<TPool> Pool;
  };

  mutable std::mutex Lock;
  std::map<std::string, std::shared_ptr<TSlot>> Slots;
  milliseconds AcquireTimeout{30000};

  std::mutex CleanerLock;
  std::condition_variable CleanerWake;
  bool Stopping = false;
  std::thread Cleaner;

  std::shared_ptr<TSlot> Slot(const std::string& AName, bool ACreate) {
    std::lock_guard Guard(Lock);
    const auto It = Slots.find(AName);
    if (It != Slots.end()) return It->second;
    if (!ACreate) return nullptr;
    return Slots[AName] = std::make_shared<TSlot>();
  }

  std::shared_ptr<TPool> Pool(const std::string& AName) const {
    std::shared_ptr<TSlot> Found;
    {
      std::lock_guard Guard(Lock);
      const auto It = Slots.find(AName);
      if (It == Slots.end()) return nullptr;
      Found = It->second;
    }
    std::lock_guard Guard(Found->Lock);
    return Found->Pool;
  }

  std::vector<std::shared_ptr<TPool>> Pools() const {
    std::vector<std::shared_ptr<TPool>> Result;
    std::lock_guard Guard(Lock);
    for (const auto& [Name, Slot] : Slots)
      if (auto Pool = std::atomic_load(&Slot->Pool)) Result.push_back(std::move(Pool));
    return Result;
  }

  void CleanLoop() {
    std::unique_lock Guard(CleanerLock);
    while (!CleanerWake.wait_for(Guard, milliseconds(250), [&] { return Stopping; })) {
      Guard.unlock();
      const auto Now = TClock::now();
      for (const auto& Pool : Pools()) Pool->TakeExpired(Now, false);  // closed as they go
      Guard.lock();
    }
  }
};

TDbConnectionManager& TDbConnectionManager::Instance() {
  static TDbConnectionManager Manager;
  return Manager;
}

TDbConnectionManager::TDbConnectionManager() : FImpl(std::make_unique<TImpl>()) {
  FImpl->Cleaner = std::thread([Impl = FImpl.get()] { Impl->CleanLoop(); });
}

TDbConnectionManager::~TDbConnectionManager() {
  {
    std::lock_guard Guard(FImpl->CleanerLock);
    FImpl->Stopping = true;
  }
  FImpl->CleanerWake.notify_all();
  FImpl->Cleaner.join();
  for (const auto& Pool : FImpl->Pools()) Pool->TakeExpired(TClock::now(), true);
}

bool TDbConnectionManager::IsDefined(const std::string& AName) const {
  return FImpl->Pool(AName) != nullptr;
}

void TDbConnectionManager::DefineOnce(const std::string& AName,
                                      const std::function<TConnectionDefinition()>& AMake) {
  const auto Slot = FImpl->Slot(AName, true);
  std::lock_guard Guard(Slot->Lock);
  if (Slot->Pool) return;
  auto Def = AMake();
  Def.Name = AName;
  auto Pool =
      std::make_shared<TPool>(std::make_shared<const TConnectionDefinition>(std::move(Def)));
  std::atomic_store(&Slot->Pool, std::move(Pool));
}

std::shared_ptr<const TConnectionDefinition> TDbConnectionManager::Find(
    const std::string& AName) const {
  const auto Pool = FImpl->Pool(AName);
  return Pool ? Pool->Def : nullptr;
}

void TDbConnectionManager::Remove(const std::string& AName) {
  std::shared_ptr<TImpl::TSlot> Slot;
  {
    std::lock_guard Guard(FImpl->Lock);
    const auto It = FImpl->Slots.find(AName);
    if (It == FImpl->Slots.end()) return;
    Slot = It->second;
    FImpl->Slots.erase(It);
  }
  std::shared_ptr<TPool> Pool;
  {
    std::lock_guard Guard(Slot->Lock);
    Pool = std::atomic_exchange(&Slot->Pool, std::shared_ptr<TPool>());
  }
  // Connections still borrowed go back to the detached pool and close with it.
  if (Pool) Pool->TakeExpired(TClock::now(), true);
}

void TDbConnectionManager::SetAcquireTimeoutMs(int AMs) {
  std::lock_guard Guard(FImpl->Lock);
  FImpl->AcquireTimeout = milliseconds(AMs);
}

TDbConnectionManager::TPoolStats TDbConnectionManager::Stats(const std::string& AName) const {
  TPoolStats Stats;
  if (const auto Pool = FImpl->Pool(AName)) {
    std::lock_guard Guard(Pool->Lock);
    Stats.Open = Pool->Open;
    Stats.Idle = static_cast<int>(Pool->Idle.size());
    Stats.Opened = Pool->Opened;
    Stats.Waiting = Pool->Waiting;
  }
  return Stats;
}

// ---- Connection component ----

TPhysicalConnection& TDbConnection::TImpl::Require() {
  if (!Physical) throw EDatabaseError("Connection is not open");
  return *Physical;
}

void TDbConnection::TImpl::Track(TQuery* AQuery) {
  if (std::find(OpenQueries.begin(), OpenQueries.end(), AQuery) == OpenQueries.end())
    OpenQueries.push_back(AQuery);
}

void TDbConnection::TImpl::Untrack(TQuery* AQuery) {
  OpenQueries.erase(std::remove(OpenQueries.begin(), OpenQueries.end(), AQuery), OpenQueries.end());
}

void TDbConnection::TImpl::Disconnect() {
  while (!OpenQueries.empty()) {
    auto* Query = OpenQueries.back();
    OpenQueries.pop_back();
    Query->Close();
  }
  Transaction.Reset();  // rolls back what was not committed
  if (!Physical) return;
  if (Pool)
    Pool->Release(std::move(Physical));
  else
    Physical.reset();
  Pool.reset();
}

void TDbConnection::TImpl::Reconnect() {
  if (Physical) Physical->Broken = true;
  Disconnect();
  auto& Manager = TDbConnectionManager::Instance();
  if (DefName.empty()) {
    Physical = std::make_unique<TPhysicalConnection>(TAttachOptions::FromParams(OwnParams));
    return;
  }
  Pool = Manager.FImpl->Pool(DefName);
  if (!Pool) throw EDatabaseError("Connection definition '" + DefName + "' is not defined");
  milliseconds Timeout;
  {
    std::lock_guard Guard(Manager.FImpl->Lock);
    Timeout = Manager.FImpl->AcquireTimeout;
  }
  try {
    Physical = Pool->Acquire(Timeout);
  } catch (...) {
    Pool.reset();
    throw;
  }
}

TDbConnection::TDbConnection() : FImpl(std::make_unique<TImpl>()) {}

TDbConnection::~TDbConnection() {
  try {
    Close();
  } catch (...) {
    // Returning the connection only releases resources; nothing may escape a destructor.
  }
}

TDbConnection& TDbConnection::ConnectionDefName(const std::string& AName) {
  if (Connected() && AName != FImpl->DefName) Close();
  FImpl->DefName = AName;
  return *this;
}

const std::string& TDbConnection::ConnectionDefName() const {
  return FImpl->DefName;
}

TDbConnection& TDbConnection::Params(TConnectionParams AParams) {
  FImpl->OwnParams = std::move(AParams);
  return *this;
}

std::string TDbConnection::DriverId() const {
  if (!FImpl->DefName.empty())
    if (const auto Def = TDbConnectionManager::Instance().Find(FImpl->DefName))
      return Def->DriverId;
  const auto Own = ParamValue(FImpl->OwnParams, "DriverID");
  return Own.empty() ? "FB" : Own;
}

void TDbConnection::Open() {
  if (Connected()) return;
  if (FImpl->DefName.empty() && FImpl->OwnParams.empty())
    throw EDatabaseError("No connection definition name and no parameters to connect with");
  FImpl->Reconnect();
}

void TDbConnection::Close() {
  FImpl->Disconnect();
}

bool TDbConnection::Connected() const {
  return FImpl->Physical != nullptr;
}

void TDbConnection::StartTransaction() {
  Open();
  if (FImpl->Transaction) throw EDatabaseError("A transaction is already active");
  FImpl->Transaction = FImpl->Require().StartTransaction(false);
}

void TDbConnection::Commit() {
  if (!FImpl->Transaction) throw EDatabaseError("No active transaction to commit");
  TFbStatus Status;
  FImpl->Transaction->commit(&Status);
  FImpl->Transaction.Release();
}

void TDbConnection::Rollback() {
  if (!FImpl->Transaction) return;
  TFbStatus Status;
  try {
    FImpl->Transaction->rollback(&Status);
    FImpl->Transaction.Release();
  } catch (const EDatabaseError& E) {
    FImpl->Transaction.Reset();
    if (E.ConnectionBroken && FImpl->Physical) FImpl->Physical->Broken = true;
    throw;
  }
}

bool TDbConnection::InTransaction() const {
  return static_cast<bool>(FImpl->Transaction);
}

// ---- Outside any pool ----

void UseClientLibrary(const std::string& APath) {
  TFbClient::UseClientLibrary(APath);
}

void CreateDatabase(const std::string& ASql) {
  auto& Client = TFbClient::Instance();
  TFbStatus Status;
  FB_BOOLEAN IsCreate = FB_FALSE;
  TFbHandle<IAttachment> Attachment(Client.Util()->executeCreateDatabase(
      &Status, static_cast<unsigned>(ASql.size()), ASql.c_str(), 3, &IsCreate));
  if (!IsCreate) throw EDatabaseError("Not a CREATE DATABASE statement");
}

void ExecuteScript(TDbConnection& AConnection, const std::string& AScript) {
  AConnection.Open();
  auto& Physical = AConnection.Impl().Require();
  for (const auto& Statement : SplitSqlScript(AScript)) {
    auto Transaction = Physical.StartTransaction(false);
    const auto Wire = Physical.Charset().FromUtf8(Statement);
    TFbStatus Status;
    Physical.Attachment()->execute(&Status, Transaction.Get(), static_cast<unsigned>(Wire.size()),
                                   Wire.c_str(), static_cast<unsigned>(Physical.Dialect()), nullptr,
                                   nullptr, nullptr, nullptr);
    Transaction->commit(&Status);
    Transaction.Release();
  }
}

}  // namespace vorn::platform
