// The commitment list end to end: COMMITMENTS commitments with annulments, reinforcements,
// liquidations and payments in a test bed on the server named by VORN_TEST_FB_*; GET
// /api/vorn/empenhos?exercicio=Y over keep-alive HTTP on loopback (router, middlewares, service,
// data layer, JSON writer, server), beside the bare client-API fetch of the list's statement, in
// one run, alternating.
//   vorn_bench_empenhos [COMMITMENTS] [REPEAT]   (default 5000 30)

#include "BareFetch.h"
#include "Db.SqlText.h"
#include "FbTestBed.h"
#include "Http.Middleware.Exception.h"
#include "Http.Middleware.Json.h"
#include "Http.Router.h"
#include "Http.Server.h"
#include "LoopbackClient.h"
#include "Measure.h"
#include "Resources.Modules.h"
#include "TestSources.h"

#include <boost/json/parse.hpp>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::bench;

namespace {

constexpr int kYear = 2040;

constexpr const char* kBase = R"(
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
  const long commitments = argc > 1 ? std::atol(argv[1]) : 5000;
  const int repeat = argc > 2 ? std::atoi(argv[2]) : 30;
  test::FbTestBed bed({kYear});
  bed.Exec(kYear, kBase);
  TBareFetch bare(bed.Host() + "/" + bed.Port() + ":" + bed.AccountingFile(kYear), bed.Password(),
                  "WIN1252");
  bare.Execute(FillBlock(commitments));

  const TResource& empenhos = *FindResourceModule("Empenhos");
  platform::TRouter router;
  router.SetPrefix("/api/vorn").Use(platform::JsonBody()).Use(platform::HandleException());
  RegisterResource(router, empenhos, test::TestSources());
  platform::TServerOptions options;
  options.Address = "127.0.0.1";
  options.Port = 0;
  options.Threads = 2;
  platform::THttpServer server(
      options, [&](platform::THttpRequest& request) { return router.Handle(request); });
  server.Start();
  test::TRawConnection client(server.Port());
  const std::string request = "GET /api/vorn/empenhos?exercicio=" + std::to_string(kYear) +
                              " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  std::size_t records = 0, bytes = 0;
  const auto get = [&] {
    client.Send(request);
    const auto answer = client.Read(std::chrono::seconds(120));
    if (!answer || answer->Status != 200)
      throw std::runtime_error("GET answered " + (answer ? answer->Body : std::string("nothing")));
    bytes = answer->Body.size();
    if (!records) records = boost::json::parse(answer->Body).as_array().size();
  };

  // the list's statement as the module designs it
  const std::string sql = platform::JoinedLines(empenhos.Designs.front()->Lines);
  long bareRows = bare.Run(sql);  // warm both paths, the pool and the server's cache
  get();
  std::vector<double> bareTimes, httpTimes;
  for (int i = 0; i < repeat; ++i) {
    bareTimes.push_back(Seconds([&] { bareRows = bare.Run(sql); }));
    httpTimes.push_back(Seconds(get));
  }
  const double bareTime = Median(bareTimes), httpTime = Median(httpTimes);
  std::printf(
      "%ld commitments: %zu records answered (bare fetch read %ld), %.2f MB, median of %d\n",
      commitments, records, bareRows, bytes / 1e6, repeat);
  std::printf("  bare client API fetch       %8.2f ms\n", bareTime * 1e3);
  std::printf("  GET /api/vorn/empenhos      %8.2f ms\n", httpTime * 1e3);
  std::printf("  overhead of the service     %+7.1f %%   (target <= +25 %%)\n",
              (httpTime / bareTime - 1) * 100);
  server.Stop();
  return 0;
}

int main(int argc, char** argv) {
  return vorn::bench::RunReportingErrors(Run, argc, argv);
}
