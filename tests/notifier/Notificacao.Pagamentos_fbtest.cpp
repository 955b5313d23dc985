// Claiming payments and adding the marker column when notifiers die mid-way or run side by side:
// no payment is filed twice, every payment the walk selected ends up marked, and instances share
// the payments and the column's creation.

#include "Db.Cursor.h"
#include "Notificacao.SQL.h"
#include "NotifierBed.h"
#include "TestSources.h"

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

extern char** environ;

namespace vorn::test {
namespace {

using std::chrono::seconds;

// A notifier in a process of its own (tests/notifier/NotifierProcess.cpp): it runs the first
// cycle on the settings file given and ends, unless it is killed first. Killed with the object.
class TNotifierProcess {
 public:
  TNotifierProcess(const std::string& ASettings, const std::string& ALogFolder, int AYear) {
    std::vector<std::string> args = {VORN_NOTIFIER_PROCESS, ASettings, ALogFolder,
                                     std::to_string(AYear)};
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawn(&FPid, VORN_NOTIFIER_PROCESS, nullptr, nullptr, argv.data(), environ) != 0)
      FPid = 0;
  }
  ~TNotifierProcess() {
    if (FPid > 0) Kill();
  }
  void Kill() {
    ::kill(FPid, SIGKILL);
    Wait();
  }
  // The exit code, -1 when it did not end normally.
  int Wait() {
    int status = 0;
    const pid_t pid = std::exchange(FPid, 0);
    if (pid <= 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  bool Started() const { return FPid > 0; }

 private:
  pid_t FPid = 0;
};

class NotifierClaims : public TNotifierBed {
 protected:
  // A copy of the bed's settings whose services are at AUrlBase.
  std::string SettingsFor(const std::string& AUrlBase) const {
    std::ifstream in(Bed->SettingsPath(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    auto settings = boost::json::parse(text.str()).as_object();
    settings["urlBase"] = AUrlBase;
    const auto path = std::filesystem::path(Bed->Folder()) / "files" / "setup-outro.json";
    std::ofstream(path, std::ios::binary) << boost::json::serialize(settings);
    return path.string();
  }

  // Polls the database until ACountSql counts something; false after a minute.
  bool WaitUntil(const std::string& ACountSql) const {
    const auto deadline = std::chrono::steady_clock::now() + seconds(60);
    while (std::get<std::int64_t>(Bed->Scalar(kYear, ACountSql)) == 0) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::yield();
    }
    return true;
  }

  // Each of payments 1..ACount filed exactly once over AWorkflows, and marked.
  void ExpectEachFiledOnceAndMarked(int ACount, std::vector<const TWorkflowStandIn*> AWorkflows) {
    std::map<std::string, int> once;
    for (int id = 1; id <= ACount; ++id) once[TWorkflowStandIn::FilingPath(id)] = 1;
    EXPECT_EQ(FilingsByPath(AWorkflows), once);
    for (int id = 1; id <= ACount; ++id) EXPECT_EQ(Marker(kYear, id), "S") << id;
  }
};

TEST_F(NotifierClaims, AfterANotifierIsKilledMidWalkANewOneFilesOnlyWhatWasNotClaimed) {
  AddMarkerColumn(kYear);
  AddPayments(4);
  // The second filing never gets its answer: the process dies waiting for it.
  std::promise<void> secondFiling;
  std::atomic<int> filings = 0;
  Workflow.OnFiling([&](const TStandInRequest&, TStandInAnswer& AAnswer) {
    if (++filings != 2) return;
    AAnswer.DelayMs = 600'000;
    secondFiling.set_value();
  });
  TNotifierProcess killed(Bed->SettingsPath(), Logs.Path(), kYear);
  ASSERT_TRUE(killed.Started());
  const bool reached = secondFiling.get_future().wait_for(seconds(60)) == std::future_status::ready;
  killed.Kill();
  Workflow.OnFiling(nullptr);
  ASSERT_TRUE(reached);

  ASSERT_TRUE(StartAndAwaitFirstCycle(Make()));
  ExpectEachFiledOnceAndMarked(4, {&Workflow});
}

TEST_F(NotifierClaims, TwoNotifiersOnOneDatabaseFileEachPaymentOnceBetweenThem) {
  AddMarkerColumn(kYear);
  TAuthStandIn otherServices;
  otherServices.SetLogin(kChave, kToken);
  TWorkflowStandIn otherWorkflow(otherServices);
  constexpr int kPayments = 8;
  AddPayments(kPayments, {&Workflow, &otherWorkflow});
  // The first notifier's services are slow; the second starts once the first is in its walk.
  Workflow.Delay(1'000);
  std::promise<void> firstFiling;
  std::atomic<bool> first = true;
  Workflow.OnFiling([&](const TStandInRequest&, TStandInAnswer&) {
    if (first.exchange(false)) firstFiling.set_value();
  });
  TNotifierProcess slow(Bed->SettingsPath(), Logs.Path(), kYear);
  ASSERT_EQ(firstFiling.get_future().wait_for(seconds(60)), std::future_status::ready);
  TNotifierProcess fast(SettingsFor(otherServices.BaseUrl()), Logs.Path(), kYear);
  EXPECT_EQ(fast.Wait(), 0);
  EXPECT_EQ(slow.Wait(), 0);
  Workflow.OnFiling(nullptr);

  ExpectEachFiledOnceAndMarked(kPayments, {&Workflow, &otherWorkflow});
  EXPECT_FALSE(Workflow.Filings().empty());
  EXPECT_FALSE(otherWorkflow.Filings().empty());
  EXPECT_EQ(Messages(), std::vector<std::string>(2, "Conectando no banco de dados..."));
}

TEST_F(NotifierClaims, ARowAnotherTransactionHoldsIsSkippedWhenItCommitsAndTakenWhenItRollsBack) {
  AddMarkerColumn(kYear);
  AddPayments(2);
  for (const bool commit : {true, false}) {
    SCOPED_TRACE(commit ? "commit" : "rollback");
    platform::TDbConnection holder;
    holder.Params(Bed->AccountingParams(kYear));
    holder.Open();
    holder.StartTransaction();
    platform::Execute(
        holder,
        {"update rateio_pagamento set valor = valor + 1 where pk_rateio_pagamento = 1", {}});
    auto& notifier = Make();
    notifier.Start();
    const bool waiting = WaitUntil(
        "select count(*) from mon$statements where mon$state = 1 "
        "and mon$attachment_id <> current_connection "
        "and mon$sql_text containing 'coalesce(tramite_quillexa_enviado'");
    commit ? holder.Commit() : holder.Rollback();
    ASSERT_TRUE(AwaitCycles(notifier, 1));
    ASSERT_TRUE(waiting) << "the claim never waited for the row";
    EXPECT_EQ(Messages().back(), "Conectando no banco de dados...");
  }
  // Skipped while held, payment 1 was left to the next cycle, which took it.
  ExpectEachFiledOnceAndMarked(2, {&Workflow});
}

TEST_F(NotifierClaims, AClaimThatFailsEndsTheCycleAndLeavesNoTransactionOpen) {
  AddMarkerColumn(kYear);
  AddPayments(3);
  Bed->Exec(kYear,
            "update rateio_pagamento set cheqn = 'RECUSA' where pk_rateio_pagamento = 2;"
            "alter table rateio_pagamento add constraint sem_recusa "
            "check (tramite_quillexa_enviado is null or cheqn <> 'RECUSA')");
  auto& notifier = Make();
  ASSERT_TRUE(StartAndAwaitFirstCycle(notifier));
  const auto messages = Messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_NE(messages[1].find("SEM_RECUSA"), std::string::npos) << messages[1];
  EXPECT_EQ(Marker(kYear, 2), "");
  // What was claimed before the failure was filed; nothing after it was claimed.
  const auto filed = FilingsByPath({&Workflow});
  for (int id : {1, 3})
    EXPECT_EQ(Marker(kYear, id) == "S", filed.contains(TWorkflowStandIn::FilingPath(id))) << id;
  EXPECT_EQ(Bed->Scalar(kYear,
                        "select count(*) from mon$transactions t "
                        "join mon$attachments a on a.mon$attachment_id = t.mon$attachment_id "
                        "where a.mon$system_flag = 0 and t.mon$state = 1 "
                        "and t.mon$attachment_id <> current_connection"),
            platform::TValue(std::int64_t{0}));

  Bed->Exec(kYear, "update rateio_pagamento set cheqn = '000002' where pk_rateio_pagamento = 2");
  notifier.Cycle();
  ExpectEachFiledOnceAndMarked(3, {&Workflow});
}

TEST_F(NotifierClaims, TwoNotifiersAddingTheColumnAtOnceNeitherFailsNorReportsOlderPayments) {
  AddPayments(4);
  auto options = Options();
  TNotificacaoEmpenhoLiquidado first(TestSources(), options), second(TestSources(), options);
  first.Start();
  second.Start();
  ASSERT_TRUE(AwaitCycles(first, 1));
  ASSERT_TRUE(AwaitCycles(second, 1));
  EXPECT_TRUE(HasMarkerColumn(kYear));
  EXPECT_TRUE(Workflow.Filings().empty());
  for (int id = 1; id <= 4; ++id) EXPECT_EQ(Marker(kYear, id), "S") << id;
  EXPECT_EQ(Messages(), std::vector<std::string>(2, "Conectando no banco de dados..."));

  // The column is complete: a payment made now is unmarked, and reported once.
  AddPayment(kYear, 5, "P-5");
  Workflow.AddProcess(kTipoFluxo, "P-5", 5);
  EXPECT_EQ(Marker(kYear, 5), "");
  first.Cycle();
  second.Cycle();
  EXPECT_EQ(FilingsByPath({&Workflow}),
            (std::map<std::string, int>{{TWorkflowStandIn::FilingPath(5), 1}}));
}

TEST_F(NotifierClaims, AColumnCreationCutShortIsCompletedByTheNextCycle) {
  AddPayments(2);
  // The first step alone, as a process killed between the two leaves it: rows read 'S'.
  Bed->Exec(kYear, std::string(notificacao::kSqlCriarMarcador));
  AddPayment(kYear, 3, "P-3");
  Workflow.AddProcess(kTipoFluxo, "P-3", 3);
  auto& notifier = Make();
  ASSERT_TRUE(StartAndAwaitFirstCycle(notifier));
  EXPECT_TRUE(Workflow.Filings().empty());

  AddPayment(kYear, 4, "P-4");
  Workflow.AddProcess(kTipoFluxo, "P-4", 4);
  EXPECT_EQ(Marker(kYear, 4), "");
  notifier.Cycle();
  EXPECT_EQ(FilingsByPath({&Workflow}),
            (std::map<std::string, int>{{TWorkflowStandIn::FilingPath(4), 1}}));
  EXPECT_EQ(Messages(), std::vector<std::string>{"Conectando no banco de dados..."});
}

}  // namespace
}  // namespace vorn::test
