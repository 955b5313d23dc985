// The notifier against a real accounting database and stand-ins of the authentication and
// workflow services: which payments it reports, what it files, how it marks them, and how it
// lives through failures, a new year and unload.

#include "AuthStandIn.h"
#include "Db.Connection.h"
#include "FbTestBed.h"
#include "Notificacao.SQL.h"
#include "NotifierTest.h"
#include "Providers.Notificacao.Empenho.Liquidado.h"
#include "WorkflowStandIn.h"

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>

#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <future>

namespace vorn::test {
namespace {

constexpr int kYear = 2043;
constexpr int kNextYear = 2044;
constexpr int kYearWithoutDatabase = 2045;
constexpr std::int64_t kTipoFluxo = 9;
constexpr const char* kChave = "chave-do-notificador";
const std::string kNoStep =
    "Não foi possível criar o trâmite de arquivamento. O seguinte erro ocorreu: ";

// The connection manager is shared by the whole process, so a definition left by one test could
// lead the next to a database that is gone. The third year is included because one test creates
// its database later.
void ForgetDefinitions() {
  for (int year : {kYear, kNextYear, kYearWithoutDatabase})
    platform::TDbConnectionManager::Instance().Remove("VORN_Pooled_" + std::to_string(year));
}

class Notifier : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!FbTestBed::Available()) GTEST_SKIP() << "no Firebird server for the tests";
    ForgetDefinitions();
    Bed = std::make_unique<FbTestBed>(std::vector<int>{kYear, kNextYear});
    WriteSettings();
    Services.SetLogin(kChave, "token-do-ciclo");
    SetClock(LocalTime(kYear, 6, 10, 12, 0, 0));
  }

  // This also runs after a skipped SetUp, when both pointers are null and reset does nothing. The
  // notifier goes before the bed, so that it is not at work on databases being removed.
  void TearDown() override {
    Subject.reset();
    Bed.reset();
    ForgetDefinitions();
  }

  // Each call starts from the same five keys, so overrides of an earlier call do not add up. An
  // override replaces the key of its name or adds a new one.
  void WriteSettings(boost::json::object AOverrides = {}) {
    boost::json::object settings{
        {"urlBase", Services.BaseUrl()},
        {"integraEmpenhoFlow", true},
        {"textoTramiteEmpenho", "Empenho [NUM_EMPENHO]\r\nPago em [DATA_PAGTO]"},
        {"idTipoFluxoEmpenho", kTipoFluxo},
        {"chaveEmpenhoFlow", kChave},
    };
    for (const auto& member : AOverrides) settings[member.key()] = member.value();
    Bed->WriteSettings(settings);
  }

  void SetClock(std::chrono::system_clock::time_point ATime) { Now = ATime; }

  // The default interval of one hour keeps the timer from firing during a test, which leaves Cycle
  // to the test. The clock function reads Now at each call, so SetClock also reaches a notifier
  // already running.
  TNotificacaoEmpenhoLiquidado& Make(std::int32_t AIntervalMs = 3'600'000) {
    TNotifierOptions options;
    options.Now = [this] { return Now.load(); };
    options.IntervalMs = AIntervalMs;
    options.Http = {2'000, 10'000};
    options.LogFolder = Logs.Path();
    Subject = std::make_unique<TNotificacaoEmpenhoLiquidado>(options);
    return *Subject;
  }

  // A liquidated commitment (key and number AId) with one instalment and one payment (key AId) in
  // workflow process AProcesso, paid on 5 March of AYear.
  void AddPayment(int AYear, int AId, const std::string& AProcesso,
                  const std::string& ACheque = "000001") const {
    const std::string id = std::to_string(AId);
    const std::string year = std::to_string(AYear);
    // One number serves as key in all five tables, so the rows belong to each other and to no
    // other payment. The years are separate databases, so the same AId may be used in both.
    Bed->Exec(AYear,
              "insert into DESPES (PK_DESPES, PKEMP, NEMPG, DATAE) values (" + id + ", " + id +
                  ", " + id + ", '" + year + "-02-01');" +
                  "insert into VIEWLIQ (PK_VIEWLIQ, FK_DESPES, PKEMP, NUMSUB, PROC) values (" + id +
                  ", " + id + ", " + id + ", 1, '" + AProcesso + "');" +
                  "insert into DESSUB (FK_DESPES, FK_VIEWLIQ, PKEMP, NUMSUB, NUMLIQ) values (" +
                  id + ", " + id + ", " + id + ", 1, 1);" +
                  "insert into NOTA (PKEMP, NUMSUB, NOTA, SERIE) values (" + id +
                  ", 1, '000123', '1');" +
                  "insert into RATEIO_PAGAMENTO (PK_RATEIO_PAGAMENTO, PKEMP, NUMSUB, VALOR, DESCO, "
                  "DTLAN, CHEQN) values (" +
                  id + ", " + id + ", 1, 400, 15.5, '" + year + "-03-05', '" + ACheque + "')");
  }

  // Firebird stores unquoted names in upper case, so the names compared here must be upper case
  // although the statements elsewhere use lower case.
  bool HasMarkerColumn(int AYear) const {
    const auto count = Bed->Scalar(
        AYear,
        "select count(*) from rdb$relation_fields where rdb$relation_name = 'RATEIO_PAGAMENTO' "
        "and rdb$field_name = 'TRAMITE_QUILLEXA_ENVIADO'");
    return std::get<std::int64_t>(count) == 1;
  }

  // Tests call this before the notifier starts when their payments are to count as pending. A
  // notifier that has to add the column itself marks the payments already there as reported.
  void AddMarkerColumn(int AYear) const {
    Bed->Exec(AYear, std::string(notificacao::kSqlCriarMarcador));
  }

  // The marker of payment AId: "S", or "" while unmarked.
  std::string Marker(int AYear, int AId) const {
    const auto value = Bed->Scalar(
        AYear,
        "select tramite_quillexa_enviado from rateio_pagamento where pk_rateio_pagamento = " +
            std::to_string(AId));
    // An unmarked payment holds NULL, on which std::get of a string would throw.
    return platform::IsNull(value) ? "" : std::get<std::string>(value);
  }

  // Needs a notifier made by Make and not yet reset, since the log is reached through Subject.
  std::vector<std::string> Messages() const { return LoggedMessages(Subject->Log()); }

  // Order matters below: Workflow is built on Services and must follow it, and Subject comes last
  // so that it is destroyed first, while the clock value it reads still exists.
  std::unique_ptr<FbTestBed> Bed;
  TAuthStandIn Services;
  TWorkflowStandIn Workflow{Services};
  TLogFolder Logs{"vorn-notifier-" + std::to_string(::getpid())};
  std::atomic<std::chrono::system_clock::time_point> Now;
  std::unique_ptr<TNotificacaoEmpenhoLiquidado> Subject;
};

TEST_F(Notifier, FirstCycleAddsTheMarkerColumnAndCountsEarlierPaymentsAsReported) {
  AddPayment(kYear, 1, "P-1");
  ASSERT_FALSE(HasMarkerColumn(kYear));
  auto& notifier = Make();
  notifier.Start();
  EXPECT_TRUE(HasMarkerColumn(kYear));
  EXPECT_EQ(Marker(kYear, 1), "S");
  // Payment 1 was marked without a single request to the workflow service.
  EXPECT_TRUE(Workflow.Lookups().empty());

  // This payment arrives after the column exists, so its marker is NULL and the next cycle reports
  // it. The 202 in the filing path is the process id from the lookup.
  Workflow.AddProcess(kTipoFluxo, "P-2", 202);
  AddPayment(kYear, 2, "P-2");
  notifier.Cycle();
  ASSERT_EQ(Workflow.Filings().size(), 1u);
  EXPECT_EQ(Workflow.Filings()[0].Path, TWorkflowStandIn::FilingPath(202));
  EXPECT_EQ(Marker(kYear, 2), "S");
  EXPECT_EQ(Messages(), std::vector<std::string>{"Conectando no banco de dados..."});
}

TEST_F(Notifier, ReportsEveryPendingPaymentOnceWithItsStepText) {
  AddMarkerColumn(kYear);
  Workflow.AddProcess(kTipoFluxo, "0012/2043", 77);
  AddPayment(kYear, 1, "0012/2043");
  AddPayment(kYear, 2, "P-DESCONTO", "DESCONTO");  // a discount row is no payment to report
  auto& notifier = Make();
  notifier.Start();

  const auto logins = Services.Requests("/api/auth/login");
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0].Header("Authorization"), kChave);
  EXPECT_EQ(logins[0].Header("x-system"), "ZUZ");
  // The token from the login is carried by the lookup and the filing alike. The process number
  // goes into the path with its slash as it is, and the id 77 it leads to addresses the filing.
  const auto lookups = Workflow.Lookups();
  ASSERT_EQ(lookups.size(), 1u);
  EXPECT_EQ(lookups[0].Path, "/api/fluxo/tipos/fluxos/9/fluxos/0012/2043");
  EXPECT_EQ(lookups[0].Header("Authorization"), "bearer token-do-ciclo");
  const auto filings = Workflow.Filings();
  ASSERT_EQ(filings.size(), 1u);
  EXPECT_EQ(filings[0].Target, "/api/fluxo/inbox/fluxos/77/tramites?seguir_ordem_assinatura=N");
  EXPECT_EQ(filings[0].Header("Authorization"), "bearer token-do-ciclo");
  EXPECT_EQ(
      filings[0].Body,
      R"({"tipo_ftr":5,"id_dst_ftr":0,"texto_ftr":"Empenho 1 <br><br/> Pago em 05/03/2043"})");
  EXPECT_EQ(Marker(kYear, 1), "S");
  EXPECT_EQ(Marker(kYear, 2), "");

  // Marked payments are not reported again; the login is taken anew every cycle.
  notifier.Cycle();
  EXPECT_EQ(Workflow.Filings().size(), 1u);
  EXPECT_EQ(Services.Requests("/api/auth/login").size(), 2u);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Conectando no banco de dados..."});
}

TEST_F(Notifier, AnArchivedProcessGetsNoStepButItsPaymentIsMarked) {
  AddMarkerColumn(kYear);
  Workflow.AddProcess(kTipoFluxo, "P-1", 11, true);
  AddPayment(kYear, 1, "P-1");
  Make().Start();
  // The lookup alone tells that the process is archived. Marking the payment all the same takes it
  // out of the pending ones, so later cycles do not look it up again.
  EXPECT_EQ(Workflow.Lookups().size(), 1u);
  EXPECT_TRUE(Workflow.Filings().empty());
  EXPECT_EQ(Marker(kYear, 1), "S");
}

TEST_F(Notifier, AFailedFilingIsLoggedAndMarkedAndTheWalkGoesOn) {
  AddMarkerColumn(kYear);
  Workflow.AddProcess(kTipoFluxo, "P-1", 1);
  Workflow.AddProcess(kTipoFluxo, "P-2", 2);
  TStandInAnswer refused;
  refused.Status = 500;
  Workflow.AnswerFiling(1, refused);
  AddPayment(kYear, 1, "P-1");
  AddPayment(kYear, 2, "P-2");
  Make().Start();
  EXPECT_EQ(Workflow.Filings().size(), 2u);
  EXPECT_EQ(Marker(kYear, 1), "S");
  EXPECT_EQ(Marker(kYear, 2), "S");
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Conectando no banco de dados...",
                                                  kNoStep + "HTTP/1.1 500 Internal Server Error"}));
}

TEST_F(Notifier, WithoutLoginEveryCycleEndsBeforeAnyPayment) {
  AddMarkerColumn(kYear);
  Workflow.AddProcess(kTipoFluxo, "P-1", 1);
  AddPayment(kYear, 1, "P-1");
  Services.Down();
  auto& notifier = Make();
  notifier.Start();
  notifier.Cycle();
  // One connection message, then one login failure for each of the two cycles. Only the start is
  // compared, because the rest is the error text of the failed request.
  const auto messages = Messages();
  ASSERT_EQ(messages.size(), 3u);
  for (std::size_t i : {1u, 2u})
    EXPECT_TRUE(messages[i].starts_with(
        "Não foi possível gerar o token do usuário.\r\nO seguinte erro ocorreu: "))
        << messages[i];
  // Left unmarked, the payment stays pending and is reported once a login succeeds.
  EXPECT_EQ(Marker(kYear, 1), "");

  Services.Up();
  notifier.Cycle();
  EXPECT_EQ(Workflow.Filings().size(), 1u);
  EXPECT_EQ(Marker(kYear, 1), "S");
}

TEST_F(Notifier, SwitchedOffItTouchesNeitherTheDatabaseNorTheServices) {
  WriteSettings({{"integraEmpenhoFlow", false}});
  AddPayment(kYear, 1, "P-1");
  auto& notifier = Make();
  notifier.Start();
  notifier.Cycle();
  // The connection message appears even when switched off; the refusal follows once for Start's
  // cycle and once for Cycle.
  EXPECT_EQ(Messages(), (std::vector<std::string>{
                            "Conectando no banco de dados...",
                            "Não está configurado para notificar os empenhos...",
                            "Não está configurado para notificar os empenhos...",
                        }));
  EXPECT_FALSE(HasMarkerColumn(kYear));
  EXPECT_TRUE(Services.Requests().empty());
}

TEST_F(Notifier, ANewYearMovesItToThatYearsDatabase) {
  // Both years get the column beforehand. Without it the first cycle in the new year would count
  // P-2 as already reported and file nothing.
  AddMarkerColumn(kYear);
  AddMarkerColumn(kNextYear);
  Workflow.AddProcess(kTipoFluxo, "P-1", 1);
  Workflow.AddProcess(kTipoFluxo, "P-2", 2);
  AddPayment(kYear, 1, "P-1");
  AddPayment(kNextYear, 1, "P-2");
  SetClock(LocalTime(kYear, 12, 31, 23, 59, 59));
  auto& notifier = Make();
  notifier.Start();
  EXPECT_EQ(notifier.Exercicio(), std::to_string(kYear));
  EXPECT_EQ(Workflow.Filings().size(), 1u);

  // Six seconds later the year has changed, and the next cycle connects anew, which the second
  // connection message shows.
  SetClock(LocalTime(kNextYear, 1, 1, 0, 0, 5));
  notifier.Cycle();
  EXPECT_EQ(notifier.Exercicio(), std::to_string(kNextYear));
  const auto filings = Workflow.Filings();
  ASSERT_EQ(filings.size(), 2u);
  EXPECT_EQ(filings[1].Path, TWorkflowStandIn::FilingPath(2));
  EXPECT_EQ(Marker(kNextYear, 1), "S");
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Conectando no banco de dados...",
                                                  "Conectando no banco de dados..."}));
}

TEST_F(Notifier, ADatabaseMissingAtStartIsTriedAgainByLaterCycles) {
  // The bed was created without this year, so connecting fails. Start logs the error instead of
  // throwing, and no login is attempted.
  SetClock(LocalTime(kYearWithoutDatabase, 3, 1, 8, 0, 0));
  auto& notifier = Make();
  notifier.Start();
  auto messages = Messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_TRUE(messages[1].starts_with("Erro no start. ")) << messages[1];
  EXPECT_TRUE(Services.Requests().empty());

  Bed->AddYear(kYearWithoutDatabase);
  notifier.Cycle();
  EXPECT_EQ(notifier.Exercicio(), std::to_string(kYearWithoutDatabase));
  EXPECT_TRUE(HasMarkerColumn(kYearWithoutDatabase));
  messages = Messages();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[2], "Conectando no banco de dados...");
}

TEST_F(Notifier, StoppingEndsTheWalkAfterThePaymentInHand) {
  AddMarkerColumn(kYear);
  AddPayment(kYear, 1, "P-1");
  AddPayment(kYear, 2, "P-2");
  // The walk signals through entered that it is inside a lookup, and waits on released until the
  // test lets it go on.
  std::promise<void> entered;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> lookups = 0;
  // Whichever payment comes first holds the walk until the notifier has been told to stop.
  for (int id : {1, 2}) {
    // The handlers run after the loop has moved on, so id is captured by value; the promises and
    // the counter outlive them and are taken by reference.
    Services.Route(TWorkflowStandIn::LookupPath(kTipoFluxo, "P-" + std::to_string(id)),
                   [&, id](const TStandInRequest&) {
                     if (lookups++ == 0) {
                       entered.set_value();
                       released.wait();
                     }
                     TStandInAnswer answer;
                     answer.Status = 200;
                     answer.Body =
                         R"({"arquivado_fxo": "N", "id_fxo": )" + std::to_string(id) + "}";
                     return answer;
                   });
    Workflow.AcceptFiling(id);
  }
  auto& notifier = Make();
  // Start blocks inside the held lookup, so it needs a thread of its own while this one calls
  // Stop.
  auto started = std::async(std::launch::async, [&] { notifier.Start(); });
  entered.get_future().wait();
  // Stop has to come before the release, or the walk could reach the second payment first. It must
  // also return without waiting for the cycle, which cannot end until the release.
  notifier.Stop();
  release.set_value();
  started.wait();
  // With the notifier destroyed, no further lookup or filing can change the counts read below.
  Subject.reset();

  EXPECT_EQ(lookups, 1);
  ASSERT_EQ(Workflow.Filings().size(), 1u);
  // The order of the walk is not fixed, so the filed payment is found by its path. The other one
  // is 3 - filed: 2 when 1 was filed, 1 when 2 was.
  const int filed = Workflow.Filings()[0].Path == TWorkflowStandIn::FilingPath(1) ? 1 : 2;
  EXPECT_EQ(Marker(kYear, filed), "S");
  EXPECT_EQ(Marker(kYear, 3 - filed), "");
}

}  // namespace
}  // namespace vorn::test
