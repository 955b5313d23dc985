#pragma once
// The notifier's tests against a real accounting database: a test bed with two years, stand-ins
// of the authentication and workflow services, the notifier under test with an injected clock,
// and helpers to add payments and read their markers.

#include "AuthStandIn.h"
#include "Db.Connection.h"
#include "FbTestBed.h"
#include "NotifierTest.h"
#include "TestSources.h"
#include "WorkflowStandIn.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vorn::test {

class TNotifierBed : public ::testing::Test {
 public:
  static constexpr int kYear = 2043;
  static constexpr int kNextYear = 2044;
  static constexpr int kYearWithoutDatabase = 2045;
  static constexpr std::int64_t kTipoFluxo = 9;
  static constexpr const char* kChave = "chave-do-notificador";
  static constexpr const char* kToken = "token-do-ciclo";

 protected:
  void SetUp() override {
    if (!FbTestBed::Available()) GTEST_SKIP() << "no Firebird server for the tests";
    ForgetDefinitions();
    Bed = std::make_unique<FbTestBed>(std::vector<int>{kYear, kNextYear});
    WriteSettings();
    Services.SetLogin(kChave, kToken);
    SetClock(LocalTime(kYear, 6, 10, 12, 0, 0));
  }

  void TearDown() override {
    Subject.reset();
    Bed.reset();
    ForgetDefinitions();
  }

  static void ForgetDefinitions() {
    for (int year : {kYear, kNextYear, kYearWithoutDatabase})
      test::TestSources().Pools.Remove("VORN_Pooled_" + std::to_string(year));
  }

  // The bed's settings with the notifier's keys, then AOverrides on top; AUrlBase empty: this
  // fixture's stand-ins.
  boost::json::object Settings(const boost::json::object& AOverrides = {},
                               const std::string& AUrlBase = "") const {
    boost::json::object settings{
        {"urlBase", AUrlBase.empty() ? Services.BaseUrl() : AUrlBase},
        {"integraEmpenhoFlow", true},
        {"textoTramiteEmpenho", "Empenho [NUM_EMPENHO]\r\nPago em [DATA_PAGTO]"},
        {"idTipoFluxoEmpenho", kTipoFluxo},
        {"chaveEmpenhoFlow", kChave},
    };
    for (const auto& member : AOverrides) settings[member.key()] = member.value();
    return settings;
  }

  void WriteSettings(const boost::json::object& AOverrides = {}) {
    Bed->WriteSettings(Settings(AOverrides));
  }

  void SetClock(std::chrono::system_clock::time_point ATime) { Now = ATime; }

  TNotifierOptions Options(std::int32_t AIntervalMs = 3'600'000) {
    TNotifierOptions options;
    options.Now = [this] { return Now.load(); };
    options.IntervalMs = AIntervalMs;
    options.Http = {2'000, 10'000};
    options.LogFolder = Logs.Path();
    return options;
  }

  TNotificacaoEmpenhoLiquidado& Make(TNotifierOptions AOptions) {
    Subject = std::make_unique<TNotificacaoEmpenhoLiquidado>(TestSources(), std::move(AOptions));
    return *Subject;
  }
  TNotificacaoEmpenhoLiquidado& Make() { return Make(Options()); }

  // Starts a notifier whose first cycle ends at a failed login (the services are down until it
  // has run), so that the next cycle is the timer's.
  bool StartPastAFailedFirstCycle(TNotifierOptions AOptions) {
    Services.Down();
    const bool ran = StartAndAwaitFirstCycle(Make(std::move(AOptions)));
    Services.Up();
    return ran;
  }

  // A liquidated commitment (key and number AId) with one instalment and one payment (key AId) in
  // workflow process AProcesso, paid on 5 March of AYear.
  void AddPayment(int AYear, int AId, const std::string& AProcesso,
                  const std::string& ACheque = "000001") const {
    const std::string id = std::to_string(AId);
    const std::string year = std::to_string(AYear);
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

  // Payments 1..ACount of kYear in processes P-1..P-<ACount>, process P-i having id i.
  void AddPayments(int ACount, std::vector<TWorkflowStandIn*> AWorkflows = {}) {
    if (AWorkflows.empty()) AWorkflows.push_back(&Workflow);
    for (int id = 1; id <= ACount; ++id) {
      AddPayment(kYear, id, "P-" + std::to_string(id));
      for (auto* workflow : AWorkflows)
        workflow->AddProcess(kTipoFluxo, "P-" + std::to_string(id), id);
    }
  }

  bool HasMarkerColumn(int AYear) const {
    const auto count = Bed->Scalar(
        AYear,
        "select count(*) from rdb$relation_fields where rdb$relation_name = 'RATEIO_PAGAMENTO' "
        "and rdb$field_name = 'TRAMITE_QUILLEXA_ENVIADO'");
    return std::get<std::int64_t>(count) == 1;
  }

  // The column as an earlier run left it.
  void AddMarkerColumn(int AYear) const {
    Bed->Exec(AYear, "alter table rateio_pagamento add tramite_quillexa_enviado varchar(1)");
  }

  // The marker of payment AId: "S", or "" while unmarked.
  std::string Marker(int AYear, int AId) const {
    const auto value = Bed->Scalar(
        AYear,
        "select tramite_quillexa_enviado from rateio_pagamento where pk_rateio_pagamento = " +
            std::to_string(AId));
    return platform::IsNull(value) ? "" : std::get<std::string>(value);
  }

  // What the notifiers logging to Logs wrote, also after they are gone.
  std::vector<std::string> Messages() const {
    return LoggedMessages(TNotificacaoLog(Logs.Path(), &std::chrono::system_clock::now));
  }

  std::unique_ptr<FbTestBed> Bed;
  TAuthStandIn Services;
  TWorkflowStandIn Workflow{Services};
  TLogFolder Logs{"vorn-notifier-" + std::to_string(::getpid())};
  std::atomic<std::chrono::system_clock::time_point> Now;
  std::unique_ptr<TNotificacaoEmpenhoLiquidado> Subject;
};

// How often each path was filed, over the stand-ins given.
inline std::map<std::string, int> FilingsByPath(std::vector<const TWorkflowStandIn*> AWorkflows) {
  std::map<std::string, int> count;
  for (const auto* workflow : AWorkflows)
    for (const auto& filing : workflow->Filings()) ++count[filing.Path];
  return count;
}

}  // namespace vorn::test
