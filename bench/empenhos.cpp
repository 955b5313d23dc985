// The commitment list end to end: COMMITMENTS commitments with annulments, reinforcements,
// liquidations and payments in a test bed on the server named by VORN_TEST_FB_*; GET
// /api/vorn/empenhos?exercicio=Y over keep-alive HTTP on loopback (router, middlewares, service,
// data layer, JSON writer, server), beside the bare client-API fetch of the list's statement, in
// one run, alternating.
//   vorn_bench_empenhos [COMMITMENTS] [REPEAT]   (default 5000 30)

#include "BareFetch.h"
#include "FbTestBed.h"
#include "Http.Middleware.Exception.h"
#include "Http.Middleware.Json.h"
#include "Http.Router.h"
#include "Http.Server.h"
#include "LoopbackClient.h"
#include "Measure.h"
#include "Resources.Modules.h"

#include <boost/json/parse.hpp>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::bench;

namespace {

constexpr int KYear = 2040;

constexpr const char* KBase = R"(
insert into DESFOR (CODIF, INSMF, NOME) values (100, '12.345.678/0001-90', 'PAPELARIA CENTRAL');
insert into DESDIS (FICHA, EXTRA, BALCO) values (10, 'N', '622110');
)";

// Commitment I (key I) on budgetary allocation 10; every 3rd annulled in part (key 100000+I), every
// 4th reinforced (key 200000+I); one liquidation each and every 5th reversed in part; one payment
// each and every 7th reversed in part.
std::string FillBlock(long ACommitments) {
  return "execute block as declare I integer = 1; begin while (I <= " +
         std::to_string(ACommitments) +
         ") do begin "
         "insert into DESPES (PKEMP, NEMPG, DATAE, VADEM, TPEM, CODIF, FICHA) values (:I, :I, "
         "dateadd(mod(:I, 360) day to timestamp '2040-01-01 09:00:00'), 1000 + mod(:I, 100), "
         "'OR', 100, 10); "
         "if (mod(:I, 3) = 0) then insert into DESPES (PKEMP, NEMPG, DATAE, VADEM, PKEMPA, TPEM, "
         "CODIF, FICHA) values (100000 + :I, 100000 + :I, '2040-12-01', -50, :I, 'AN', 100, 10); "
         "if (mod(:I, 4) = 0) then insert into DESPES (PKEMP, NEMPG, DATAE, VADEM, PKEMPA, "
         "REFORCO, TPEM, CODIF, FICHA) values (200000 + :I, 200000 + :I, '2040-12-02', 120, :I, "
         "'S', 'OR', 100, 10); "
         "insert into VIEWLIQ (PKEMP, NUMSUB, DATAE, VADEM) values (:I, 1, '2040-12-05', 600); "
         "if (mod(:I, 5) = 0) then insert into VIEWLIQ (PKEMP, NUMSUB, DATAE, VADEM) values (:I, "
         "2, '2040-12-06', -40); "
         "insert into RATEIO_PAGAMENTO (PKEMP, NUMSUB, VALOR) values (:I, 1, 400); "
         "if (mod(:I, 7) = 0) then insert into RATEIO_PAGAMENTO (PKEMP, NUMSUB, VALOR) values (:I, "
         "1, -25); "
         "I = I + 1; end end";
}

}  // namespace

int Run(int argc, char** argv) {
  const long Commitments = argc > 1 ? std::atol(argv[1]) : 5000;
  const int Repeat = argc > 2 ? std::atoi(argv[2]) : 30;
  test::FbTestBed Bed({KYear});
  Bed.Exec(KYear, KBase);
  TBareFetch Bare(Bed.Host() + "/" + Bed.Port() + ":" + Bed.AccountingFile(KYear), Bed.Password(),
                  "WIN1252");
  Bare.Execute(FillBlock(Commitments));

  const TResourceModule& Empenhos = *FindResourceModule("Empenhos");
  platform::TRouter Router;
  Router.SetPrefix("/api/vorn").Use(platform::JsonBody()).Use(platform::HandleException());
  Empenhos.Registry(Router);
  platform::TServerOptions Options;
  Options.Address = "127.0.0.1";
  Options.Port = 0;
  Options.Threads = 2;
  platform::THttpServer Server(
      Options, [&](platform::THttpRequest& ARequest) { return Router.Handle(ARequest); });
  Server.Start();
  test::TRawConnection Client(Server.Port());
  const std::string Request = "GET /api/vorn/empenhos?exercicio=" + std::to_string(KYear) +
                              " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  std::size_t Records = 0, Bytes = 0;
  const auto Get = [&] {
    Client.Send(Request);
    const auto Answer = Client.Read(std::chrono::seconds(120));
    if (!Answer || Answer->Status != 200)
      throw std::runtime_error("GET answered " + (Answer ? Answer->Body : std::string("nothing")));
    Bytes = Answer->Body.size();
    if (!Records) Records = boost::json::parse(Answer->Body).as_array().size();
  };

  platform::TQuery List;  // the list's statement as the module designs it
  Empenhos.Designs().front()->ApplyTo(List);
  const std::string Sql = List.Text();
  long BareRows = Bare.Run(Sql);  // warm both paths, the pool and the server's cache
  Get();
  std::vector<double> BareTimes, HttpTimes;
  for (int I = 0; I < Repeat; ++I) {
    BareTimes.push_back(Seconds([&] { BareRows = Bare.Run(Sql); }));
    HttpTimes.push_back(Seconds(Get));
  }
  const double BareTime = Median(BareTimes), HttpTime = Median(HttpTimes);
  std::printf(
      "%ld commitments: %zu records answered (bare fetch read %ld), %.2f MB, median of %d\n",
      Commitments, Records, BareRows, Bytes / 1e6, Repeat);
  std::printf("  bare client API fetch       %8.2f ms\n", BareTime * 1e3);
  std::printf("  GET /api/vorn/empenhos      %8.2f ms\n", HttpTime * 1e3);
  std::printf("  overhead of the service     %+7.1f %%   (target <= +25 %%)\n",
              (HttpTime / BareTime - 1) * 100);
  Server.Stop();
  return 0;
}

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& E) {
    std::fprintf(stderr, "%s\n", E.what());
    return 1;
  }
}
