// The notifier against a real accounting database and stand-ins of the authentication and
// workflow services: which payments it reports, what it files, how it marks them, and how it
// lives through failures, a new year and unload; and the real server, which serves while the
// notifier's first cycle waits.

#include "LoopbackClient.h"
#include "NotifierBed.h"
#include "ServerProcess.h"
#include "Text.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

namespace vorn::test {
namespace {

class Notifier : public TNotifierBed {};

// Fixed head of the message for a filing that failed; the status line of the answer follows it, as
// in "HTTP/1.1 500 Internal Server Error".
const std::string kNoStep =
    "Não foi possível criar o trâmite de arquivamento. O seguinte erro ocorreu: ";

TEST_F(Notifier, FirstCycleAddsTheMarkerColumnAndCountsEarlierPaymentsAsReported) {
  // Paid while the table has no marker column, which makes it an earlier payment. Payment 2 is
  // added once the column exists, so it starts unmarked and is the one the next cycle files.
  AddPayment(kYear, 1, "P-1");
  ASSERT_FALSE(HasMarkerColumn(kYear));
  auto& notifier = Make();
  ASSERT_TRUE(StartAndAwaitFirstCycle(notifier));
  EXPECT_TRUE(HasMarkerColumn(kYear));
  EXPECT_EQ(Marker(kYear, 1), "S");
  // Without any lookup, the S of payment 1 can only come from the creation of the column: the walk
  // would have asked for P-1.
  EXPECT_TRUE(Workflow.Lookups().empty());

  Workflow.AddProcess(kTipoFluxo, "P-2", 202);
  AddPayment(kYear, 2, "P-2");
  notifier.Cycle();
  ASSERT_EQ(Workflow.Filings().size(), 1u);
  EXPECT_EQ(Workflow.Filings()[0].Path, TWorkflowStandIn::FilingPath(202));
  EXPECT_EQ(Marker(kYear, 2), "S");
  // One connection line for two cycles: the second works on the connection that the first one
  // opened.
  EXPECT_EQ(Messages(), std::vector<std::string>{"Conectando no banco de dados..."});
}

TEST_F(Notifier, ReportsEveryPendingPaymentOnceWithItsStepText) {
  AddMarkerColumn(kYear);
  // The number contains a slash, which has to reach the service as it is and not escaped, so it
  // adds a segment to the lookup path checked below.
  Workflow.AddProcess(kTipoFluxo, "0012/2043", 77);
  AddPayment(kYear, 1, "0012/2043");
  AddPayment(kYear, 2, "P-DESCONTO", "DESCONTO");  // a discount row is no payment to report
  auto& notifier = Make();
  ASSERT_TRUE(StartAndAwaitFirstCycle(notifier));

  const auto logins = Services.Requests("/api/auth/login");
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0].Header("Authorization"), kChave);
  EXPECT_EQ(logins[0].Header("x-system"), "ZUZ");
  const auto lookups = Workflow.Lookups();
  ASSERT_EQ(lookups.size(), 1u);
  EXPECT_EQ(lookups[0].Path, "/api/fluxo/tipos/fluxos/9/fluxos/0012/2043");
  EXPECT_EQ(lookups[0].Header("Authorization"), "bearer token-do-ciclo");
  const auto filings = Workflow.Filings();
  ASSERT_EQ(filings.size(), 1u);
  // The 77 comes from the answer to the lookup: a filing addresses the process by its id, while
  // the lookup had only the type and the number.
  EXPECT_EQ(filings[0].Target, "/api/fluxo/inbox/fluxos/77/tramites?seguir_ordem_assinatura=N");
  EXPECT_EQ(filings[0].Header("Authorization"), "bearer token-do-ciclo");
  // Compared as raw text, so the order of the keys and the absence of blanks count as well.
  EXPECT_EQ(
      filings[0].Body,
      R"({"tipo_ftr":5,"id_dst_ftr":0,"texto_ftr":"Empenho 1 <br><br/> Pago em 05/03/2043"})");
  EXPECT_EQ(Marker(kYear, 1), "S");
  // The discount row is passed over by the selection, not marked as done, so its marker stays
  // empty.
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
  ASSERT_TRUE(StartAndAwaitFirstCycle(Make()));
  EXPECT_EQ(Workflow.Lookups().size(), 1u);
  EXPECT_TRUE(Workflow.Filings().empty());
  // The mark is set although nothing was filed; it keeps later cycles from looking up the archived
  // process again.
  EXPECT_EQ(Marker(kYear, 1), "S");
}

TEST_F(Notifier, AFailedFilingIsLoggedAndMarkedAndTheWalkGoesOn) {
  AddMarkerColumn(kYear);
  Workflow.AddProcess(kTipoFluxo, "P-1", 1);
  Workflow.AddProcess(kTipoFluxo, "P-2", 2);
  TStandInAnswer refused;
  refused.Status = 500;
  // Only process 1 refuses its step. Two filings in total then show that the walk went on,
  // whichever of the payments came first.
  Workflow.AnswerFiling(1, refused);
  AddPayment(kYear, 1, "P-1");
  AddPayment(kYear, 2, "P-2");
  ASSERT_TRUE(StartAndAwaitFirstCycle(Make()));
  EXPECT_EQ(Workflow.Filings().size(), 2u);
  // A refused filing does not take the mark back: the payment counts as handled, and the log line
  // is what remains of the failure.
  EXPECT_EQ(Marker(kYear, 1), "S");
  EXPECT_EQ(Marker(kYear, 2), "S");
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Conectando no banco de dados...",
                                                  kNoStep + "HTTP/1.1 500 Internal Server Error"}));
}

TEST_F(Notifier, WithoutLoginEveryCycleEndsBeforeAnyPayment) {
  AddMarkerColumn(kYear);
  Workflow.AddProcess(kTipoFluxo, "P-1", 1);
  AddPayment(kYear, 1, "P-1");
  // The login comes before the walk, so with the services down no payment is claimed, and payment
  // 1 is still there to report when they return.
  Services.Down();
  auto& notifier = Make();
  ASSERT_TRUE(StartAndAwaitFirstCycle(notifier));
  notifier.Cycle();
  const auto messages = Messages();
  // One connection line, then one login failure for each of the two cycles.
  ASSERT_EQ(messages.size(), 3u);
  for (std::size_t i : {1u, 2u})
    EXPECT_TRUE(messages[i].starts_with(
        "Não foi possível gerar o token do usuário.\r\nO seguinte erro ocorreu: "))
        << messages[i];
  EXPECT_EQ(Marker(kYear, 1), "");

  Services.Up();
  notifier.Cycle();
  EXPECT_EQ(Workflow.Filings().size(), 1u);
  EXPECT_EQ(Marker(kYear, 1), "S");
}

TEST_F(Notifier, IncompleteSettingsStopEveryCycleBeforeTheDatabaseAndTheServices) {
  AddPayment(kYear, 1, "P-1");
  // Each case spoils one setting. The flag counts as off when it is null as well as false, the
  // text as missing when it holds only blanks and line breaks, and the process type as missing at
  // zero or below, here 0 and -3.
  struct TCase {
    boost::json::object Settings;
    std::string Message;
  } cases[] = {
      {{{"integraEmpenhoFlow", false}}, "Não está configurado para notificar os empenhos..."},
      {{{"integraEmpenhoFlow", nullptr}}, "Não está configurado para notificar os empenhos..."},
      {{{"textoTramiteEmpenho", " \r\n\t"}}, "Não está configurado o texto do trâmite..."},
      {{{"idTipoFluxoEmpenho", 0}}, "Não está configurado o tipo de processo do empenho..."},
      {{{"idTipoFluxoEmpenho", -3}}, "Não está configurado o tipo de processo do empenho..."},
  };
  for (const auto& c : cases) {
    WriteSettings(c.Settings);
    auto& notifier = Make();
    ASSERT_TRUE(StartAndAwaitFirstCycle(notifier));
    // A second cycle on the same settings must log the same message again, so the check belongs to
    // the cycle and not just to the start.
    notifier.Cycle();
    const auto messages = Messages();
    // The log is shared by the notifiers of all five cases and is appended to, so the lines of
    // this case are counted from the end: its connection line, then one message for each of its
    // two cycles.
    ASSERT_GE(messages.size(), 3u);
    EXPECT_EQ(messages[messages.size() - 3], "Conectando no banco de dados...");
    EXPECT_EQ(messages[messages.size() - 2], c.Message);
    EXPECT_EQ(messages.back(), c.Message);
  }
  // Each start logged its connection line, yet the column is still absent: no cycle got as far as
  // preparing the payments table.
  EXPECT_FALSE(HasMarkerColumn(kYear));
  EXPECT_TRUE(Services.Requests().empty());
}

TEST_F(Notifier, NeitherTheKeyNorATokenReachesTheLog) {
  AddMarkerColumn(kYear);
  AddPayment(kYear, 1, "P-1");
  AddPayment(kYear, 2, "P-2");
  Workflow.AddProcess(kTipoFluxo, "P-2", 2);
  // Answers that repeat what the caller sent them.
  auto echo = [](int AStatus) {
    // The statuses used with this, 203 for the lookup and 202 for the filing, are success codes
    // the notifier does not accept, and that is the case in which it quotes the body. A 500 would
    // log the status line alone and prove nothing about masking.
    return [AStatus](const TStandInRequest& ARequest) {
      TStandInAnswer answer;
      answer.Status = AStatus;
      answer.Body = "recebido: " + ARequest.Header("Authorization");
      return answer;
    };
  };
  Services.Route(TWorkflowStandIn::LookupPath(kTipoFluxo, "P-1"), echo(203));
  Services.Route(TWorkflowStandIn::FilingPath(2), echo(202));
  // Login for the second cycle, under another base address. The answer holds both a new token and
  // the key just presented, so two values have to be masked.
  Services.Route("/outro/api/auth/login", [](const TStandInRequest& ARequest) {
    TStandInAnswer answer;
    answer.Status = 203;
    answer.Body = R"({"access": "tok-novo", "chave": ")" + ARequest.Header("Authorization") + "\"}";
    return answer;
  });
  auto& notifier = Make();
  ASSERT_TRUE(StartAndAwaitFirstCycle(notifier));
  // The settings are read in every cycle, so the new address takes effect in the very next one,
  // without a restart.
  WriteSettings({{"urlBase", Services.BaseUrl() + "outro/"}});
  notifier.Cycle();

  const auto messages = Messages();
  // The connection line, the refused lookup of P-1 and the refused filing of P-2 from the first
  // cycle, then the refused login of the second at index 3.
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_EQ(messages[3], R"(Não foi possível gerar o token do usuário. Resposta do servidor: )"
                         R"({"access": "***", "chave": "***"})");
  // Searches the bytes of the whole file and not the parsed messages, so a secret would be found
  // wherever it was written.
  std::ifstream in(Subject->Log().FilePath(), std::ios::binary);
  std::ostringstream log;
  log << in.rdbuf();
  for (const char* secret : {kChave, kToken, "tok-novo"})
    EXPECT_EQ(log.str().find(secret), std::string::npos) << secret << " in " << log.str();
  // Without this the search above could pass because no answer had been quoted at all.
  EXPECT_NE(log.str().find("recebido: bearer ***"), std::string::npos) << log.str();
}

TEST_F(Notifier, EachCycleWorksOnTheDatabaseOfItsYearAndANewYearFinishesThePreviousOnce) {
  AddMarkerColumn(kYear);
  AddMarkerColumn(kNextYear);
  // Process ids equal payment numbers, so the path of a filing tells which payment it belongs to.
  for (int id = 1; id <= 5; ++id) Workflow.AddProcess(kTipoFluxo, "P-" + std::to_string(id), id);
  AddPayment(kYear, 1, "P-1");
  // The notifier takes its year from this clock, and from the year the database it opens.
  SetClock(LocalTime(kYear, 12, 31, 23, 0, 0));
  auto& notifier = Make();
  ASSERT_TRUE(StartAndAwaitFirstCycle(notifier));
  EXPECT_EQ(notifier.Exercicio(), std::to_string(kYear));
  ASSERT_EQ(Workflow.Filings().size(), 1u);

  // Paid after the last cycle of the year, and the first payment of the new one.
  AddPayment(kYear, 2, "P-2");
  AddPayment(kNextYear, 3, "P-3");
  // Five seconds into the new year. This one cycle first walks the old database again and then
  // opens the new one, which is why payment 2 is filed before payment 3.
  SetClock(LocalTime(kNextYear, 1, 1, 0, 0, 5));
  notifier.Cycle();
  EXPECT_EQ(notifier.Exercicio(), std::to_string(kNextYear));
  auto filings = Workflow.Filings();
  ASSERT_EQ(filings.size(), 3u);
  EXPECT_EQ(filings[1].Path, TWorkflowStandIn::FilingPath(2));
  EXPECT_EQ(filings[2].Path, TWorkflowStandIn::FilingPath(3));
  EXPECT_EQ(Marker(kYear, 2), "S");
  EXPECT_EQ(Marker(kNextYear, 3), "S");

  // The previous year was finished once: what it gets later is left alone.
  AddPayment(kYear, 4, "P-4");
  notifier.Cycle();
  EXPECT_EQ(Workflow.Filings().size(), 3u);
  EXPECT_EQ(Marker(kYear, 4), "");

  // A year without a database: the previous one is finished, the connection failure is logged,
  // and every later cycle tries again until the database is there.
  AddPayment(kNextYear, 5, "P-5");
  SetClock(LocalTime(kYearWithoutDatabase, 1, 1, 0, 0, 5));
  notifier.Cycle();
  EXPECT_EQ(Workflow.Filings().back().Path, TWorkflowStandIn::FilingPath(5));
  // An empty year means that no database is in use: the old one is given up even though the new
  // one could not be opened.
  EXPECT_EQ(notifier.Exercicio(), "");
  notifier.Cycle();
  Bed->AddYear(kYearWithoutDatabase);
  notifier.Cycle();
  EXPECT_EQ(notifier.Exercicio(), std::to_string(kYearWithoutDatabase));
  EXPECT_TRUE(HasMarkerColumn(kYearWithoutDatabase));
  EXPECT_EQ(Workflow.Filings().size(), 4u);

  // One connection a year; the missing database is named in each failure.
  const auto messages = Messages();
  ASSERT_EQ(messages.size(), 7u);
  for (std::size_t i : {0u, 1u, 2u, 4u, 6u})
    EXPECT_EQ(messages[i], "Conectando no banco de dados...") << i;
  for (std::size_t i : {3u, 5u})
    EXPECT_NE(messages[i].find("VORN2045.FDB"), std::string::npos) << messages[i];
}

TEST_F(Notifier, ACycleErrorIsFollowedByANormalCycleAtTheNextTickEvenWithoutALog) {
  AddMarkerColumn(kYear);
  AddPayments(1);
  std::ofstream(Logs.Path()) << "a file where the log folder should be";
  auto options = Options(20);
  // This folder would lie beneath a regular file, so it cannot be created and the messages of this
  // notifier are lost.
  options.LogFolder = Logs.Path() + "/logs";
  std::promise<void> filed;
  // A promise can be set only once, so this handler relies on there being a single payment, filed
  // a single time.
  Workflow.OnFiling([&](const TStandInRequest&, TStandInAnswer&) { filed.set_value(); });
  // Its first cycle fails at the login, and cannot say so.
  ASSERT_TRUE(StartPastAFailedFirstCycle(options));
  ASSERT_EQ(filed.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
  // The promise is met while the filing is still being answered. Destroying the notifier first
  // lets that cycle end before the marker is read.
  Subject.reset();
  EXPECT_EQ(Workflow.Filings().size(), 1u);
  EXPECT_EQ(Marker(kYear, 1), "S");
  EXPECT_FALSE(std::filesystem::is_directory(options.LogFolder));
}

TEST_F(Notifier, UnloadDuringAHangingCallWaitsForItsTimeOutAndLogsThatPayment) {
  AddMarkerColumn(kYear);
  AddPayment(kYear, 1, "P-1");
  AddPayment(kYear, 2, "P-2");
  std::promise<void> entered;
  std::atomic<bool> first = true;
  for (int id : {1, 2}) {
    Services.Route(TWorkflowStandIn::LookupPath(kTipoFluxo, "P-" + std::to_string(id)),
                   [&](const TStandInRequest&) {
                     // Either route may be the first to be called, and a second set_value would
                     // throw, so the exchange lets just one call through.
                     if (first.exchange(false)) entered.set_value();
                     TStandInAnswer never;
                     never.Status = 200;
                     // Ten minutes, far beyond the limits set below, so the call can end only by
                     // timing out.
                     never.DelayMs = 600'000;
                     return never;
                   });
  }
  auto options = Options(20);
  options.Http = {1'000, 2'000};
  ASSERT_TRUE(StartPastAFailedFirstCycle(options));
  // The timer's next cycle claims a payment and hangs on its lookup.
  ASSERT_EQ(entered.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
  Subject.reset();

  // The payment is claimed before its lookup, so the one that hung stays marked, while unloading
  // ends the walk before the other is touched.
  EXPECT_EQ(Workflow.Lookups().size(), 1u);
  // The order of the walk is not assumed: 3 - claimed is the other payment, 2 for 1 and 1 for 2.
  const int claimed = Marker(kYear, 1) == "S" ? 1 : 2;
  EXPECT_EQ(Marker(kYear, claimed), "S");
  EXPECT_EQ(Marker(kYear, 3 - claimed), "");
  const auto messages = Messages();
  ASSERT_FALSE(messages.empty());
  EXPECT_TRUE(messages.back().starts_with(
      "Não foi possível verificar o id do fluxo. O seguinte erro ocorreu: "))
      << messages.back();
  EXPECT_TRUE(platform::ContainsText(messages.back(), "time")) << messages.back();
}

TEST_F(Notifier, ADatabaseMissingAtStartIsTriedAgainByLaterCycles) {
  SetClock(LocalTime(kYearWithoutDatabase, 3, 1, 8, 0, 0));
  auto& notifier = Make();
  ASSERT_TRUE(StartAndAwaitFirstCycle(notifier));
  auto messages = Messages();
  // The connection line and its failure. The cycle that follows the failed start adds no line of
  // its own.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_TRUE(messages[1].starts_with("Erro no start. ")) << messages[1];
  EXPECT_TRUE(Services.Requests().empty());

  Bed->AddYear(kYearWithoutDatabase);
  notifier.Cycle();
  EXPECT_EQ(notifier.Exercicio(), std::to_string(kYearWithoutDatabase));
  EXPECT_TRUE(HasMarkerColumn(kYearWithoutDatabase));
  messages = Messages();
  // The retry adds a connection line and no error, and the same cycle goes on to create the
  // column.
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[2], "Conectando no banco de dados...");
}

TEST_F(Notifier, StoppingEndsTheWalkAfterThePaymentInHand) {
  AddMarkerColumn(kYear);
  AddPayment(kYear, 1, "P-1");
  AddPayment(kYear, 2, "P-2");
  std::promise<void> entered;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> lookups = 0;
  // Whichever payment comes first holds the walk until the notifier has been told to stop.
  for (int id : {1, 2}) {
    Services.Route(TWorkflowStandIn::LookupPath(kTipoFluxo, "P-" + std::to_string(id)),
                   [&, id](const TStandInRequest&) {
                     // The old value is what counts: the first lookup sees 0, reports itself and
                     // blocks. Any later one would be answered at once and show up in the total.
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
    // Either payment may be the one in hand, and it is carried on to its filing, so both filings
    // need an answer.
    Workflow.AcceptFiling(id);
  }
  auto& notifier = Make();
  notifier.Start();  // returns with its first cycle under way on the timer's thread
  // From here on a payment is claimed and its lookup is held, and the count of 0 confirms that the
  // first cycle has not ended.
  entered.get_future().wait();
  EXPECT_EQ(notifier.CyclesRun(), 0u);
  // Stop has to return while the lookup is still held. If it waited for the cycle, the release
  // below would never be reached.
  notifier.Stop();
  release.set_value();
  Subject.reset();

  EXPECT_EQ(lookups, 1);
  ASSERT_EQ(Workflow.Filings().size(), 1u);
  const int filed = Workflow.Filings()[0].Path == TWorkflowStandIn::FilingPath(1) ? 1 : 2;
  EXPECT_EQ(Marker(kYear, filed), "S");
  // The other payment was not claimed, so it stays open for a later notifier.
  EXPECT_EQ(Marker(kYear, 3 - filed), "");
}

// The first cycle runs on the notifier's own thread: the server serves while it waits for a slow
// workflow service, and the cycle goes on when the service answers.
TEST_F(Notifier, TheServerAnswersPingWhileTheFirstCycleWaitsForTheWorkflowService) {
  // The server runs in its own process on the real clock, out of reach of SetClock, so its data
  // must lie in the current year.
  const int year = CurrentYear();
  Bed->AddYear(year);
  AddMarkerColumn(year);
  AddPayment(year, 1, "P-1");
  Workflow.AddProcess(kTipoFluxo, "P-1", 1);
  // Set before the server starts, so the first lookup cannot slip through unheld.
  Workflow.Hold();
  TServerProcess server(VORN_SERVER_EXECUTABLE, std::filesystem::path(Bed->Folder()) / "server",
                        {"--setup", Bed->SettingsPath()});
  ASSERT_TRUE(Eventually([&] { return Workflow.Held() == 1; }, std::chrono::minutes(2)))
      << server.Stderr();

  // Looked at only once the lookup is known to be held, so the ping below falls within the wait.
  ASSERT_TRUE(server.WaitForStderr("serving on")) << server.Stderr();
  const auto ping = RawExchange(
      server.Port(), "GET /api/vorn/ping HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  ASSERT_TRUE(ping.has_value());
  EXPECT_EQ(ping->Status, 200);
  EXPECT_NE(ping->Body.find(R"("serverStatus":"online")"), std::string::npos) << ping->Body;
  // Still waiting: the lookup was neither answered nor given up, which would have been logged.
  const TNotificacaoLog log(server.LogFolder().string(), &std::chrono::system_clock::now);
  EXPECT_EQ(LoggedMessages(log), std::vector<std::string>{"Conectando no banco de dados..."});
  EXPECT_EQ(Workflow.Held(), 1);
  EXPECT_TRUE(Workflow.Filings().empty());

  Workflow.Release();
  EXPECT_TRUE(Eventually([&] { return Workflow.Filings().size() == 1; }, std::chrono::minutes(1)));
  server.Signal(SIGTERM);
  // A server that does not exit in time yields -1 here. Code 0 after SIGTERM means it shut down by
  // itself and was not ended by the signal.
  EXPECT_EQ(server.WaitExit().value_or(-1), 0) << server.Stderr();
  EXPECT_EQ(Marker(year, 1), "S");
  EXPECT_EQ(LoggedMessages(log), std::vector<std::string>{"Conectando no banco de dados..."});
}

}  // namespace
}  // namespace vorn::test
