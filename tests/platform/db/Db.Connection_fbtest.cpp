#include "Db.Error.h"
#include "DbFixture.h"
#include "Eventually.h"
#include "Firebird.Client.h"
#include "LockedRow.h"
#include "TestSources.h"

#include <atomic>
#include <chrono>
#include <latch>
#include <optional>
#include <thread>

namespace vorn::test {
namespace {

using namespace vorn::platform;

class TPoolTest : public DbTest {
 protected:
  void TearDown() override {
    Manager().Remove(kName);
    Manager().SetAcquireTimeoutMs(30000);
  }

  static TDbConnectionManager& Manager() { return test::TestSources().Pools; }

  void Define(TPoolOptions APool = {}) {
    Manager().DefineOnce(kName, [&] {
      TConnectionDefinition def;
      def.Params = Bed->AccountingParams(kYear);
      def.Pool = APool;
      return def;
    });
  }

  std::int64_t AttachmentId(TDbConnection& AConnection) {
    return BigintOf(AConnection, "select current_connection from rdb$database");
  }

  void KillAttachment(std::int64_t AId) {
    Bed->Exec(kYear,
              "delete from mon$attachments where mon$attachment_id = " + std::to_string(AId));
  }

  static constexpr const char* kName = "POOL_TEST";
};

TEST_F(TPoolTest, BorrowedConnectionsGoBackAndAreReused) {
  Define();
  std::int64_t firstId = 0;
  for (int i = 0; i < 3; ++i) {
    TDbConnection borrower(test::TestSources().Pools);
    borrower.ConnectionDefName(kName);
    borrower.Open();
    const auto id = AttachmentId(borrower);
    if (i == 0) firstId = id;
    EXPECT_EQ(id, firstId);
  }
  auto stats = Manager().Stats(kName);
  EXPECT_EQ(stats.Opened, 1);
  EXPECT_EQ(stats.Idle, 1);

  TDbConnection a(test::TestSources().Pools), b(test::TestSources().Pools);
  a.ConnectionDefName(kName).Open();
  b.ConnectionDefName(kName).Open();
  EXPECT_NE(AttachmentId(a), AttachmentId(b));
  stats = Manager().Stats(kName);
  EXPECT_EQ(stats.Open, 2);
  EXPECT_EQ(stats.Idle, 0);
  a.Close();
  b.Close();
  EXPECT_EQ(Manager().Stats(kName).Idle, 2);
}

TEST_F(TPoolTest, StatementsStayPreparedOnTheConnectionAndReadsAreShortAndReadOnly) {
  Define();
  const auto count = [&](TDbConnection& AOn, const std::string& ASql) {
    // What reaches the server has "?" where the parameter was.
    TBindings text;
    if (ASql.find(":TEXT") != std::string::npos)
      text.push_back(
          {"TEXT", std::string("select 42 from rdb$database where 1 = ?"), TFieldType::ftString});
    return std::get<std::int64_t>(OpenCursor(AOn, ASql, text).Value(0));
  };
  const std::string prepared =
      "select count(*) from mon$statements where mon$attachment_id = current_connection "
      "and cast(mon$sql_text as varchar(200)) = :TEXT";
  for (int i = 0; i < 3; ++i) {
    TDbConnection borrower(test::TestSources().Pools);
    borrower.ConnectionDefName(kName).Open();
    EXPECT_EQ(OpenCursor(borrower, "select 42 from rdb$database where 1 = :ONE",
                         {{"ONE", std::int32_t{1}, TFieldType::ftInteger}})
                  .Value(0),
              TValue{std::int32_t{42}});
    EXPECT_EQ(count(borrower, prepared), 1) << "round " << i;
  }
  EXPECT_EQ(Manager().Stats(kName).Opened, 1);

  // Reads run in a transaction that is read-only and read committed, shared by the monitor.
  TDbConnection borrower(test::TestSources().Pools);
  borrower.ConnectionDefName(kName).Open();
  const auto reading = OpenCursor(borrower, "select 1 from rdb$types");
  const std::string transactions =
      "select count(*) from mon$transactions where mon$attachment_id = current_connection";
  EXPECT_EQ(count(borrower,
                  transactions + " and (mon$read_only = 0 or mon$isolation_mode not in (2, 3))"),
            0);
  EXPECT_EQ(count(borrower, transactions), 1);
}

// The reads of a pooled connection's users share one read-only read-committed transaction that
// outlives each borrowing (no round trip starts or ends it per request); a write keeps a
// transaction of its own, and what others commit meanwhile is seen at once.
TEST_F(TPoolTest, ReadsShareOneReadCommittedTransactionAcrossBorrowings) {
  Define();
  Bed->Exec(kYear, "create table SEEN (N integer)");
  const auto scalar = [](TDbConnection& AOn, const std::string& ASql) {
    return BigintOf(AOn, ASql);
  };
  const auto current = [&](TDbConnection& AOn) {
    return scalar(AOn, "select current_transaction from rdb$database");
  };
  const auto write = [](TDbConnection& AOn, int AValue) {
    Execute(AOn, {"insert into SEEN values (" + std::to_string(AValue) + ")", {}});
  };
  // Read on an attachment of its own: the monitoring tables keep one snapshot per transaction.
  const auto monitored = [&](const std::string& AWhere) {
    return std::get<std::int64_t>(
        Bed->Scalar(kYear, "select count(*) from mon$transactions where " + AWhere));
  };
  TDbConnection borrower(test::TestSources().Pools);
  borrower.ConnectionDefName(kName).Open();
  const auto attachment = AttachmentId(borrower);
  const auto reads = current(borrower);
  borrower.StartTransaction();
  EXPECT_NE(current(borrower), reads);
  write(borrower, 1);
  borrower.Commit();
  write(borrower, 2);  // commits on its own
  EXPECT_EQ(current(borrower), reads);
  EXPECT_EQ(std::get<std::int64_t>(Bed->Scalar(kYear, "select count(*) from SEEN")), 2);
  borrower.Close();

  const auto ofAttachment = "mon$attachment_id = " + std::to_string(attachment);
  EXPECT_EQ(monitored(ofAttachment), 1);
  EXPECT_EQ(monitored(ofAttachment + " and mon$transaction_id = " + std::to_string(reads) +
                      " and mon$read_only = 1 and mon$isolation_mode in (2, 3)"),
            1);
  Bed->Exec(kYear, "insert into SEEN values (3)");
  borrower.Open();
  EXPECT_EQ(AttachmentId(borrower), attachment);
  EXPECT_EQ(current(borrower), reads);
  EXPECT_EQ(scalar(borrower, "select count(*) from SEEN"), 3);
  Bed->Exec(kYear, "insert into SEEN values (4)");
  EXPECT_EQ(scalar(borrower, "select count(*) from SEEN"), 4);
  borrower.Close();
  EXPECT_EQ(Manager().Stats(kName).Opened, 1);

  Manager().Shutdown();
  EXPECT_EQ(monitored(ofAttachment), 0);
  EXPECT_EQ(std::get<std::int64_t>(
                Bed->Scalar(kYear, "select count(*) from mon$attachments where " + ofAttachment)),
            0);
}

// What a failed call may have left in the shared read transaction is not passed on: the next
// borrower of the attachment reads in a fresh one.
TEST_F(TPoolTest, AFailedCallEndsTheSharedReadTransactionWithItsBorrowing) {
  const struct {
    const char* Name;
    const char* Sql;
  } cases[] = {{"refused statement", "select * from NO_SUCH_TABLE"},
               {"failing row", "select 1 / 0 from rdb$database"}};
  const auto current = [](TDbConnection& AOn) {
    return BigintOf(AOn, "select current_transaction from rdb$database");
  };
  Define();
  for (const auto& c : cases) {
    TDbConnection borrower(test::TestSources().Pools);
    borrower.ConnectionDefName(kName).Open();
    const auto attachment = AttachmentId(borrower);
    const auto reads = current(borrower);
    EXPECT_THROW(OpenCursor(borrower, c.Sql), EDatabaseError) << c.Name;
    borrower.Close();
    borrower.Open();
    EXPECT_EQ(AttachmentId(borrower), attachment) << c.Name;
    EXPECT_NE(current(borrower), reads) << c.Name;
  }
}

// The read transaction goes on to the next borrower, a cursor of the last one does not: a cursor
// still open (a list answer given up half-way) is closed on the server when its connection goes
// back.
TEST_F(TPoolTest, AnOpenCursorDoesNotOutliveItsBorrowing) {
  Define();
  TDbConnection borrower(test::TestSources().Pools);
  borrower.ConnectionDefName(kName).Open();
  const auto id = AttachmentId(borrower);
  const std::string crossJoin = "select a.rdb$type_name from rdb$types a cross join rdb$types b";
  const auto running = [&] {
    return std::get<std::int64_t>(
        Bed->Scalar(kYear,
                    "select count(*) from mon$statements where mon$state <> 0 and "
                    "mon$sql_text containing 'cross join' and mon$attachment_id = " +
                        std::to_string(id)));
  };
  auto open = OpenCursor(borrower, crossJoin);
  open.Next();
  ASSERT_EQ(running(), 1);  // the cursor, with rows still to fetch
  borrower.Close();
  EXPECT_TRUE(open.Eof());
  EXPECT_EQ(running(), 0);
  borrower.Open();
  EXPECT_EQ(AttachmentId(borrower), id);
  EXPECT_FALSE(OpenCursor(borrower, crossJoin).Eof());  // the same text again, on the next
                                                        // borrowing
}

// A connection the server dropped while idle in the pool is found either by the check before
// lending it (idle for long) or by its first statement, which runs again on a fresh connection.
TEST_F(TPoolTest, AConnectionTheServerDroppedIsReplacedUnnoticed) {
  for (const long checkAfterIdle : {0L, 3600000L}) {
    SCOPED_TRACE("CheckAfterIdle " + std::to_string(checkAfterIdle) + " ms");
    Manager().Remove(kName);
    Define({.CheckAfterIdle = std::chrono::milliseconds(checkAfterIdle)});
    std::int64_t id = 0;
    {
      TDbConnection borrower(test::TestSources().Pools);
      borrower.ConnectionDefName(kName).Open();
      id = AttachmentId(borrower);
    }
    KillAttachment(id);  // idle in the pool meanwhile
    TDbConnection borrower(test::TestSources().Pools);
    borrower.ConnectionDefName(kName).Open();
    EXPECT_NE(AttachmentId(borrower), id);
    EXPECT_EQ(Manager().Stats(kName).Opened, 2);

    // Dropped while borrowed, outside a transaction: the next statement reconnects.
    KillAttachment(AttachmentId(borrower));
    EXPECT_NO_THROW(AttachmentId(borrower));
    EXPECT_EQ(Manager().Stats(kName).Open, 1);
  }
}

// Once a cursor of the borrower is open, a broken connection is not replaced behind its back.
TEST_F(TPoolTest, AConnectionDroppedUnderAnOpenCursorFailsItsNextStatement) {
  Define();
  TDbConnection borrower(test::TestSources().Pools);
  borrower.ConnectionDefName(kName).Open();
  std::optional<TCursor> open(OpenCursor(borrower, "select 1 from rdb$database"));
  const auto id = AttachmentId(borrower);
  KillAttachment(id);
  EXPECT_THROW(AttachmentId(borrower), EDatabaseError);
  EXPECT_FALSE(open->Eof());
  open.reset();
  borrower.Close();
  EXPECT_EQ(Manager().Stats(kName).Open, 0);  // the broken connection did not go back
  borrower.Open();
  EXPECT_NE(AttachmentId(borrower), id);
}

// A rollback that fails leaves the transaction's fate unknown: the attachment must not serve the
// next borrower. The attachment is killed while its transaction is open, so the rollback fails.
TEST_F(TPoolTest, AConnectionWhoseRollbackFailedLeavesThePool) {
  const struct {
    const char* Name;
    bool ExplicitRollback;  // else the transaction is rolled back as the connection closes
  } cases[] = {{"rollback at close", false}, {"explicit rollback", true}};
  for (const auto& c : cases) {
    Manager().Remove(kName);  // a fresh pool for each case
    Define();
    std::int64_t id = 0;
    {
      TDbConnection borrower(test::TestSources().Pools);
      borrower.ConnectionDefName(kName).StartTransaction();
      id = AttachmentId(borrower);
      KillAttachment(id);
      if (c.ExplicitRollback) {
        EXPECT_THROW(borrower.Rollback(), EDatabaseError) << c.Name;
      }
    }
    const auto stats = Manager().Stats(kName);
    EXPECT_EQ(stats.Idle, 0) << c.Name;
    EXPECT_EQ(stats.Open, 0) << c.Name;
    TDbConnection next(test::TestSources().Pools);
    next.ConnectionDefName(kName).Open();
    EXPECT_NE(AttachmentId(next), id) << c.Name;
    EXPECT_EQ(Manager().Stats(kName).Opened, 2) << c.Name;
  }
}

// At unload the pools close while the client library is whole: idle attachments detach at once,
// a borrowed one still works for its borrower and detaches when it comes back.
TEST_F(TPoolTest, ShutdownClosesIdleConnectionsNowAndBorrowedOnesOnTheirReturn) {
  const auto attached = [&](std::int64_t AId) {
    return std::get<std::int64_t>(Bed->Scalar(
               kYear, "select count(*) from mon$attachments where mon$attachment_id = " +
                          std::to_string(AId))) == 1;
  };
  Define();
  TDbConnection idle(test::TestSources().Pools), borrowed(test::TestSources().Pools);
  idle.ConnectionDefName(kName).Open();
  borrowed.ConnectionDefName(kName).Open();
  const auto idleId = AttachmentId(idle);
  const auto borrowedId = AttachmentId(borrowed);
  idle.Close();

  Manager().Shutdown();
  EXPECT_FALSE(Manager().IsDefined(kName));
  EXPECT_FALSE(attached(idleId));
  EXPECT_EQ(AttachmentId(borrowed), borrowedId);
  borrowed.Close();
  EXPECT_FALSE(attached(borrowedId));
}

// What a stop does when a request will not finish: the waiting statement raises "cancelled" in
// its caller's thread, and its connection serves on.
TEST_F(TPoolTest, CancellingRunningOperationsRaisesInTheirCallersAndKeepsTheConnections) {
  Define();
  TLockedRow row(*Bed, kYear);
  long code = 0;
  std::int64_t waiterId = 0;
  std::thread waiter([&] {
    TDbConnection connection(test::TestSources().Pools);
    connection.ConnectionDefName(kName).Open();
    waiterId = AttachmentId(connection);
    try {
      Execute(connection, {TLockedRow::kWaitingUpdate, {}});
    } catch (const EDatabaseError& e) {
      code = e.Code;
    }
  });
  ASSERT_TRUE(Eventually([&] { return row.Awaited(); }));
  Manager().CancelRunning();
  waiter.join();
  EXPECT_EQ(code, isc_cancelled);
  TDbConnection next(test::TestSources().Pools);
  next.ConnectionDefName(kName).Open();
  EXPECT_EQ(AttachmentId(next), waiterId);
  EXPECT_EQ(Manager().Stats(kName).Opened, 1);
}

// A snapshot transaction that changes a row which a concurrent transaction changed or removed, and
// committed, after the snapshot began fails with a typed update conflict; a new transaction then
// sees the outcome.
TEST_F(TPoolTest, ASnapshotChangingARowChangedSinceItBeganMeetsAnUpdateConflict) {
  const struct {
    const char* Name;
    const char* Concurrent;
    long Removed;  // by the delete of the new transaction
  } cases[] = {
      {"removed meanwhile", "delete from DESFOR where CODIF = 78", 0},
      {"changed meanwhile", "update DESFOR set NOME = 'OUTRO' where CODIF = 78", 1},
  };
  const TStatement remove{"delete from DESFOR where CODIF = 78", {}};
  for (const auto& c : cases) {
    Bed->Exec(kYear, "insert into DESFOR (CODIF, NOME) values (78, 'UM')");
    Connection.StartTransaction(TIsolation::Snapshot);
    Bed->Exec(kYear, c.Concurrent);
    try {
      Execute(Connection, remove);
      ADD_FAILURE() << c.Name << ": no conflict";
    } catch (const EDatabaseError& e) {
      EXPECT_TRUE(e.UpdateConflict) << c.Name << ": " << e.what();
      EXPECT_FALSE(e.ConnectionBroken) << c.Name;
    }
    Connection.Rollback();
    TTransaction fresh(Connection, TIsolation::Snapshot);
    EXPECT_EQ(Execute(Connection, remove), c.Removed) << c.Name;
    fresh.Commit();
    EXPECT_EQ(
        std::get<std::int64_t>(Bed->Scalar(kYear, "select count(*) from DESFOR where CODIF = 78")),
        0)
        << c.Name;
  }
}

TEST_F(TPoolTest, WaitingForAFreeConnectionIsBounded) {
  Define({.MaximumItems = 1});
  Manager().SetAcquireTimeoutMs(300);
  TDbConnection holder(test::TestSources().Pools);
  holder.ConnectionDefName(kName).Open();
  TDbConnection waiter(test::TestSources().Pools);
  waiter.ConnectionDefName(kName);
  try {
    waiter.Open();
    FAIL() << "a second connection beyond the maximum";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("No free connection in the pool of 'POOL_TEST'"),
              std::string::npos)
        << e.what();
  }
  // A connection returned while someone waits goes to the waiter.
  Manager().SetAcquireTimeoutMs(10000);
  std::thread releaser([&] {
    EXPECT_TRUE(Eventually([] { return Manager().Stats(kName).Waiting == 1; }));
    holder.Close();
  });
  EXPECT_NO_THROW(waiter.Open());
  releaser.join();
  EXPECT_EQ(Manager().Stats(kName).Opened, 1);
}

TEST_F(TPoolTest, IdleConnectionsExpire) {
  Define({.CleanupTimeout = std::chrono::milliseconds(100),
          .ExpireTimeout = std::chrono::milliseconds(200)});
  std::int64_t id = 0;
  {
    TDbConnection borrower(test::TestSources().Pools);
    borrower.ConnectionDefName(kName).Open();
    id = AttachmentId(borrower);  // leaves its read transaction open in the pool
  }
  ASSERT_EQ(Manager().Stats(kName).Idle, 1);
  EXPECT_TRUE(Eventually([] { return Manager().Stats(kName).Open == 0; }));
  // Detached for good, its transaction ended first.
  EXPECT_EQ(Bed->Scalar(kYear, "select count(*) from mon$attachments where mon$attachment_id = " +
                                   std::to_string(id)),
            TValue(std::int64_t{0}));
}

TEST_F(TPoolTest, DefiningANameHappensOnceAndNotAfterAFailure) {
  EXPECT_THROW(
      Manager().DefineOnce(
          kName, []() -> TConnectionDefinition { throw std::runtime_error("settings missing"); }),
      std::runtime_error);
  EXPECT_FALSE(Manager().IsDefined(kName));

  // The definition is made only once every caller has come to ask for it.
  constexpr int kCallers = 8;
  std::latch arrived(kCallers);
  std::atomic<int> made{0};
  std::vector<std::thread> callers;
  for (int i = 0; i < kCallers; ++i)
    callers.emplace_back([&] {
      arrived.count_down();
      Manager().DefineOnce(kName, [&] {
        ++made;
        arrived.wait();
        TConnectionDefinition def;
        def.Params = Bed->AccountingParams(kYear);
        return def;
      });
    });
  for (auto& caller : callers) caller.join();
  EXPECT_EQ(made.load(), 1);
  ASSERT_TRUE(Manager().IsDefined(kName));
  EXPECT_EQ(Manager().Find(kName)->Name, kName);
}

TEST_F(TPoolTest, ConnectFailuresCarryTheClientsMessage) {
  struct TCase {
    const char* Key;
    std::string TConnectionParams::*Field;
    std::string Value;
    const char* Words;
  };
  const std::vector<TCase> cases{
      {"Password", &TConnectionParams::Password, "wrong", "login"},
      {"Port", &TConnectionParams::Port, "1", "network"},
      {"Database", &TConnectionParams::Database, Bed->Folder() + "/ARQ2031/VORN2031.FDB",
       "error while trying to open file"},
  };
  for (const auto& c : cases) {
    auto params = Bed->AccountingParams(kYear);
    params.*c.Field = c.Value;
    TDbConnection failing(test::TestSources().Pools);
    failing.Params(params);
    try {
      failing.Open();
      FAIL() << c.Key;
    } catch (const EDatabaseError& e) {
      std::string lower = e.what();
      for (auto& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      EXPECT_NE(lower.find(c.Words), std::string::npos) << e.what();
      EXPECT_NE(e.Code, 0) << c.Key;
    }
    EXPECT_FALSE(failing.Connected());
  }
}

}  // namespace
}  // namespace vorn::test
