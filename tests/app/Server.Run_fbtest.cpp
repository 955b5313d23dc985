// The real vorn-server on a test bed: it serves list, detail and write requests from the
// databases, ends with exit status 0 after SIGTERM or SIGINT, and no secret it was given (the
// database password, the notifier's login key and the token it got, a caller's token) shows in
// its logs, its stderr or its answers. A second signal ends a stop held up by a request at once.

#include "AuthStandIn.h"
#include "Db.Connection.h"
#include "Db.Cursor.h"
#include "Eventually.h"
#include "FbTestBed.h"
#include "LoopbackClient.h"
#include "ServerProcess.h"
#include "TestClock.h"
#include "TestTokens.h"
#include "TextFile.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

namespace vorn::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kNotifierKey = "chave-do-notificador-7d41e09b";
constexpr const char* kNotifierToken = "acesso-do-notificador-52c8f3aa";

// Company 10 and its partner 101, who authorized one employee.
constexpr const char* kRows = R"(
insert into DESFOR (CODIF, NOME) values (10, 'EMPRESA DEZ');
insert into DESFOR (CODIF, NOME) values (101, 'MARIA');
insert into DESFOR_AUT_APP (CODIF, CODIF_SOCIO, CPF) values (10, 101, '11122233344');
)";

struct TStopCase {
  int Signal;
  const char* Name;
  int SecondSignalStatus;  // the exit status when a second signal cuts the stop short
};

void PrintTo(const TStopCase& ACase, std::ostream* AOut) {
  *AOut << ACase.Name;
}

class ServerRun : public ::testing::TestWithParam<TStopCase> {};

TEST_P(ServerRun, ServesTheDatabasesStopsWithStatusZeroAndKeepsItsSecrets) {
  if (!FbTestBed::Available()) GTEST_SKIP() << "no Firebird test server configured";
  // The notifier works on the database of the current year at start-up.
  const int year = CurrentYear();
  const std::string exercicio = "?exercicio=" + std::to_string(year);
  FbTestBed bed({year});
  bed.Exec(year, kRows);
  TAuthStandIn auth;
  auth.SetLogin(kNotifierKey, kNotifierToken);
  bed.WriteSettings({{"urlBase", auth.BaseUrl()},
                     {"urlBaseExterna", auth.BaseUrl()},
                     {"integraEmpenhoFlow", true},
                     {"textoTramiteEmpenho", "Empenho [NUM_EMPENHO] pago"},
                     {"idTipoFluxoEmpenho", 3},
                     {"chaveEmpenhoFlow", kNotifierKey}});
  const std::string token = Token(R"({"sub":"usuario-do-teste-e5a3"})");

  TServerProcess server(VORN_SERVER_EXECUTABLE, fs::path(bed.Folder()) / "server",
                        {"--setup", bed.SettingsPath(), "--threads", "4"});
  ASSERT_TRUE(server.WaitForStderr("serving on")) << server.Stderr();
  const auto call = [&](const std::string& AMethod, const std::string& ATarget,
                        const std::string& ABody = "") {
    const auto answer = RawExchange(
        server.Port(), AMethod + " " + ATarget + " HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " +
                           token + "\r\nContent-Type: application/json\r\nContent-Length: " +
                           std::to_string(ABody.size()) + "\r\nConnection: close\r\n\r\n" + ABody);
    return answer.value_or(TRawAnswer{});
  };
  const struct {
    std::string Method, Target, Body;
    int Status;
  } requests[] = {
      {"GET", "/api/vorn/funcionarios/autorizados" + exercicio, "", 200},
      {"GET", "/api/vorn/empenhos" + exercicio, "", 200},
      {"GET", "/api/vorn/pedidos/2/itens" + exercicio, "", 200},
      {"POST", "/api/vorn/funcionarios/autorizados" + exercicio,
       R"({"codif": 10, "codif_socio": 101, "cpf": "12312312312"})", 204},
  };
  std::string answers;
  for (const auto& request : requests) {
    const auto answer = call(request.Method, request.Target, request.Body);
    EXPECT_EQ(answer.Status, request.Status) << request.Target << ": " << answer.Body;
    answers += answer.Body;
  }
  EXPECT_NE(answers.find("MARIA"), std::string::npos) << answers;
  EXPECT_EQ(std::get<std::int64_t>(
                bed.Scalar(year, "select count(*) from DESFOR_AUT_APP where CPF = '12312312312'")),
            1);
  // The notifier's first cycle, which runs beside the serving, logged in with its key, so the key
  // has been in use.
  EXPECT_TRUE(Eventually([&] { return auth.Requests("/api/auth/login").size() == 1u; }));

  server.Signal(GetParam().Signal);
  const auto status = server.WaitExit();
  ASSERT_TRUE(status.has_value()) << "still running after the stop signal";
  const auto errors = server.Stderr();
  EXPECT_EQ(*status, 0) << errors;
  EXPECT_NE(errors.find("vorn-server: stopping\n"), std::string::npos) << errors;
  EXPECT_NE(errors.find("vorn-server: stopped\n"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("rror"), std::string::npos) << errors;

  std::vector<std::pair<std::string, std::string>> written = {{"stderr", errors},
                                                              {"answers", answers}};
  bool accessLog = false;
  for (const auto& entry : fs::recursive_directory_iterator(server.LogFolder())) {
    if (!entry.is_regular_file()) continue;
    accessLog = accessLog || entry.path().filename().string().starts_with("access_");
    written.emplace_back(entry.path().string(), ReadTextFile(entry.path()));
  }
  EXPECT_TRUE(accessLog);
  const std::string payload =
      token.substr(token.find('.') + 1, token.rfind('.') - token.find('.') - 1);
  for (const auto& secret :
       {bed.Password(), std::string(kNotifierKey), std::string(kNotifierToken), token, payload})
    for (const auto& [where, text] : written)
      EXPECT_EQ(text.find(secret), std::string::npos) << "'" << secret << "' in " << where;
}

// An operator who will not wait for a stop held up by a request sends the signal again.
TEST_P(ServerRun, ASecondSignalEndsAStopThatWaitsForARequestAtOnce) {
  if (!FbTestBed::Available()) GTEST_SKIP() << "no Firebird test server configured";
  const int year = CurrentYear();
  FbTestBed bed({year});
  bed.Exec(year, kRows);
  TAuthStandIn auth;
  bed.WriteSettings({{"urlBase", auth.BaseUrl()}, {"urlBaseExterna", auth.BaseUrl()}});
  // An uncommitted change of the test's own holds the row the request deletes.
  platform::TDbConnection holder;
  holder.Params(bed.AccountingParams(year)).StartTransaction();
  platform::Execute(holder, {"update DESFOR_AUT_APP set CPF = CPF where CODIF = 10", {}});

  TServerProcess server(VORN_SERVER_EXECUTABLE, fs::path(bed.Folder()) / "server",
                        {"--setup", bed.SettingsPath()});
  ASSERT_TRUE(server.WaitForStderr("serving on")) << server.Stderr();
  auto answer = std::async(std::launch::async, [&] {
    return RawExchange(server.Port(),
                       "DELETE /api/vorn/funcionarios/autorizados/10/101/11122233344?exercicio=" +
                           std::to_string(year) + " HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " +
                           Token("{}") + "\r\nConnection: close\r\n\r\n");
  });
  ASSERT_TRUE(Eventually([&] {
    return std::get<std::int64_t>(
               bed.Scalar(year,
                          "select count(*) from mon$statements where mon$state = 1 and "
                          "mon$attachment_id <> current_connection and "
                          "mon$sql_text containing 'DESFOR_AUT_APP'")) > 0;
  }));

  server.Signal(GetParam().Signal);
  ASSERT_TRUE(server.WaitForStderr("vorn-server: stopping\n")) << server.Stderr();
  server.Signal(GetParam().Signal);
  const auto status = server.WaitExit();
  ASSERT_TRUE(status.has_value()) << "still running after the second signal";
  EXPECT_EQ(*status, GetParam().SecondSignalStatus) << server.Stderr();
  answer.get();
  holder.Rollback();
}

INSTANTIATE_TEST_SUITE_P(Signals, ServerRun,
                         ::testing::Values(TStopCase{SIGTERM, "SIGTERM", 143},
                                           TStopCase{SIGINT, "SIGINT", 130}),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

}  // namespace
}  // namespace vorn::test
