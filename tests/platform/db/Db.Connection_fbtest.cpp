#include "Db.Error.h"
#include "DbFixture.h"

#include <atomic>
#include <chrono>
#include <latch>
#include <thread>

namespace vorn::test {
namespace {

using namespace vorn::platform;

// Polls APredicate until it holds or ten seconds have passed; returns its last value.
template <typename TPredicate>
bool Eventually(TPredicate APredicate) {
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!APredicate() && std::chrono::steady_clock::now() < Deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return APredicate();
}

class TPoolTest : public DbTest {
 protected:
  void TearDown() override {
    Manager().Remove(KName);
    Manager().SetAcquireTimeoutMs(30000);
  }

  static TDbConnectionManager& Manager() { return TDbConnectionManager::Instance(); }

  void Define(TConnectionParams AExtra = {}) {
    Manager().DefineOnce(KName, [&] {
      TConnectionDefinition Def;
      Def.Params = Bed->AccountingParams(KYear);
      Def.Params.emplace_back("Pooled", "True");
      for (auto& Line : AExtra) Def.Params.push_back(Line);
      return Def;
    });
  }

  std::int64_t AttachmentId(TDbConnection& AConnection) {
    TQuery Query;
    Query.Connection(&AConnection).SQL({"select current_connection from rdb$database"});
    Query.Open();
    return std::get<std::int64_t>(Query.Value(0));
  }

  void KillAttachment(std::int64_t AId) {
    Bed->Exec(KYear,
              "delete from mon$attachments where mon$attachment_id = " + std::to_string(AId));
  }

  static constexpr const char* KName = "POOL_TEST";
};

TEST_F(TPoolTest, BorrowedConnectionsGoBackAndAreReused) {
  Define();
  std::int64_t FirstId = 0;
  for (int I = 0; I < 3; ++I) {
    TDbConnection Borrower;
    Borrower.ConnectionDefName(KName);
    Borrower.Open();
    const auto Id = AttachmentId(Borrower);
    if (I == 0) FirstId = Id;
    EXPECT_EQ(Id, FirstId);
  }
  auto Stats = Manager().Stats(KName);
  EXPECT_EQ(Stats.Opened, 1);
  EXPECT_EQ(Stats.Idle, 1);

  TDbConnection A, B;
  A.ConnectionDefName(KName).Open();
  B.ConnectionDefName(KName).Open();
  EXPECT_NE(AttachmentId(A), AttachmentId(B));
  Stats = Manager().Stats(KName);
  EXPECT_EQ(Stats.Open, 2);
  EXPECT_EQ(Stats.Idle, 0);
  A.Close();
  B.Close();
  EXPECT_EQ(Manager().Stats(KName).Idle, 2);
}

TEST_F(TPoolTest, StatementsStayPreparedOnTheConnectionAndReadsAreShortAndReadOnly) {
  Define();
  const auto Count = [&](TDbConnection& AOn, const std::string& ASql) {
    TQuery Monitor;
    Monitor.Connection(&AOn).SQL({ASql});
    // What reaches the server has "?" where the parameter was.
    if (Monitor.FindParam("TEXT"))
      Monitor.SetParam("TEXT", std::string("select 42 from rdb$database where 1 = ?"),
                       TFieldType::ftString);
    Monitor.Open();
    return std::get<std::int64_t>(Monitor.Value(0));
  };
  const std::string Prepared =
      "select count(*) from mon$statements where mon$attachment_id = current_connection "
      "and cast(mon$sql_text as varchar(200)) = :TEXT";
  for (int I = 0; I < 3; ++I) {
    TDbConnection Borrower;
    Borrower.ConnectionDefName(KName).Open();
    TQuery Query;
    Query.Connection(&Borrower).SQL({"select 42 from rdb$database where 1 = :ONE"});
    Query.SetParam("ONE", std::int32_t{1}, TFieldType::ftInteger);
    Query.Open();
    EXPECT_EQ(Query.Value(0), TValue{std::int32_t{42}});
    Query.Close();
    EXPECT_EQ(Count(Borrower, Prepared), 1) << "round " << I;
  }
  EXPECT_EQ(Manager().Stats(KName).Opened, 1);

  // While a query reads, its transaction is read-only and read committed; it ends with the rows.
  TDbConnection Borrower;
  Borrower.ConnectionDefName(KName).Open();
  TQuery Reading;
  Reading.Connection(&Borrower).SQL({"select 1 from rdb$types"});
  Reading.Open();
  const std::string Transactions =
      "select count(*) from mon$transactions where mon$attachment_id = current_connection";
  EXPECT_EQ(Count(Borrower,
                  Transactions + " and (mon$read_only = 0 or mon$isolation_mode not in (2, 3))"),
            0);
  EXPECT_EQ(Count(Borrower, Transactions), 2);  // the reading query's and the monitor's own
  while (!Reading.Eof()) Reading.Next();
  EXPECT_EQ(Count(Borrower, Transactions), 1);
}

TEST_F(TPoolTest, AConnectionTheServerDroppedIsReplacedUnnoticed) {
  Define();
  std::int64_t Id = 0;
  {
    TDbConnection Borrower;
    Borrower.ConnectionDefName(KName).Open();
    Id = AttachmentId(Borrower);
  }
  KillAttachment(Id);  // idle in the pool meanwhile
  TDbConnection Borrower;
  Borrower.ConnectionDefName(KName).Open();
  EXPECT_NE(AttachmentId(Borrower), Id);
  EXPECT_EQ(Manager().Stats(KName).Opened, 2);

  // Dropped while borrowed, outside a transaction: the next statement reconnects.
  KillAttachment(AttachmentId(Borrower));
  EXPECT_NO_THROW(AttachmentId(Borrower));
  EXPECT_EQ(Manager().Stats(KName).Open, 1);
}

TEST_F(TPoolTest, WaitingForAFreeConnectionIsBounded) {
  Define({{"POOL_MaximumItems", "1"}});
  Manager().SetAcquireTimeoutMs(300);
  TDbConnection Holder;
  Holder.ConnectionDefName(KName).Open();
  TDbConnection Waiter;
  Waiter.ConnectionDefName(KName);
  try {
    Waiter.Open();
    FAIL() << "a second connection beyond the maximum";
  } catch (const EDatabaseError& E) {
    EXPECT_NE(std::string(E.what()).find("No free connection in the pool of 'POOL_TEST'"),
              std::string::npos)
        << E.what();
  }
  // A connection returned while someone waits goes to the waiter.
  Manager().SetAcquireTimeoutMs(10000);
  std::thread Releaser([&] {
    EXPECT_TRUE(Eventually([] { return Manager().Stats(KName).Waiting == 1; }));
    Holder.Close();
  });
  EXPECT_NO_THROW(Waiter.Open());
  Releaser.join();
  EXPECT_EQ(Manager().Stats(KName).Opened, 1);
}

TEST_F(TPoolTest, IdleConnectionsExpire) {
  Define({{"POOL_ExpireTimeout", "200"}, {"POOL_CleanupTimeout", "100"}});
  {
    TDbConnection Borrower;
    Borrower.ConnectionDefName(KName).Open();
  }
  ASSERT_EQ(Manager().Stats(KName).Idle, 1);
  EXPECT_TRUE(Eventually([] { return Manager().Stats(KName).Open == 0; }));
}

TEST_F(TPoolTest, DefiningANameHappensOnceAndNotAfterAFailure) {
  EXPECT_THROW(
      Manager().DefineOnce(
          KName, []() -> TConnectionDefinition { throw std::runtime_error("settings missing"); }),
      std::runtime_error);
  EXPECT_FALSE(Manager().IsDefined(KName));

  // The definition is made only once every caller has come to ask for it.
  constexpr int KCallers = 8;
  std::latch Arrived(KCallers);
  std::atomic<int> Made{0};
  std::vector<std::thread> Callers;
  for (int I = 0; I < KCallers; ++I)
    Callers.emplace_back([&] {
      Arrived.count_down();
      Manager().DefineOnce(KName, [&] {
        ++Made;
        Arrived.wait();
        TConnectionDefinition Def;
        Def.Params = Bed->AccountingParams(KYear);
        return Def;
      });
    });
  for (auto& Caller : Callers) Caller.join();
  EXPECT_EQ(Made.load(), 1);
  ASSERT_TRUE(Manager().IsDefined(KName));
  EXPECT_EQ(Manager().Find(KName)->Name, KName);
}

TEST_F(TPoolTest, ConnectFailuresCarryTheClientsMessage) {
  struct TCase {
    const char* Key;
    std::string Value;
    const char* Words;
  };
  const std::vector<TCase> Cases{
      {"Password", "wrong", "login"},
      {"Port", "1", "network"},
      {"Database", Bed->Folder() + "/ARQ2031/VORN2031.FDB", "error while trying to open file"},
  };
  for (const auto& Case : Cases) {
    auto Params = Bed->AccountingParams(KYear);
    for (auto& [Key, Value] : Params)
      if (Key == Case.Key) Value = Case.Value;
    TDbConnection Failing;
    Failing.Params(Params);
    try {
      Failing.Open();
      FAIL() << Case.Key;
    } catch (const EDatabaseError& E) {
      std::string Lower = E.what();
      for (auto& C : Lower) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
      EXPECT_NE(Lower.find(Case.Words), std::string::npos) << E.what();
      EXPECT_NE(E.Code, 0) << Case.Key;
    }
    EXPECT_FALSE(Failing.Connected());
  }
}

}  // namespace
}  // namespace vorn::test
