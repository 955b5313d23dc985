// Long list answers over HTTP: for each row count, the ten-column list of BenchRows.h asked over
// loopback (curl, body discarded) through the router, the middlewares, a service, the data layer,
// the JSON writer and the server, beside the bare client-API fetch of the same statement; and the
// growth of this process's peak resident memory from before the first answer. The same list
// written whole before it is sent (the answer without streaming) is measured after them, up to
// WHOLE_MAX rows, with its peak growth over one answer.
//   vorn_bench_stream [REPEAT] [WHOLE_MAX] ROWS...   (default 3 100000 10000 100000 1000000)

#include "BareFetch.h"
#include "BenchRows.h"
#include "FbTestBed.h"
#include "Http.Middleware.Exception.h"
#include "Http.Middleware.Json.h"
#include "Http.Router.h"
#include "Http.Server.h"
#include "Measure.h"
#include "Request.Scope.h"
#include "Resource.Send.h"
#include "Resource.Table.h"
#include "TestSources.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::bench;
using platform::TFieldType;

namespace {

constexpr int kYear = 2024;

const TQueryDesign kBenchRows{
    "qryBench",
    {"select ID, QTD, VALOR, TAXA, DT, VENC, CRIADO, ALTERADO, NOME, OBS from BENCH_ROWS",
     "where ID < :N"},
    {
        {"ID", TFieldType::ftInteger, 0, "ID"},
        {"QTD", TFieldType::ftInteger, 0, "QTD"},
        {"VALOR", TFieldType::ftFloat, 0, "VALOR"},
        {"TAXA", TFieldType::ftFloat, 0, "TAXA"},
        {"DT", TFieldType::ftDate, 0, "DT"},
        {"VENC", TFieldType::ftDate, 0, "VENC"},
        {"CRIADO", TFieldType::ftDateTime, 0, "CRIADO"},
        {"ALTERADO", TFieldType::ftDateTime, 0, "ALTERADO"},
        {"NOME", TFieldType::ftString, 60, "NOME"},
        {"OBS", TFieldType::ftString, 120, "OBS"},
    }};

const TResource kBenchResource{
    "Bench",
    {&kBenchRows},
    {{.Method = "GET", .Path = "/rows/:n", .Design = &kBenchRows, .Params = {{"n", "N"}}}}};

struct TFetch {
  int Status = 0;
  double Bytes = 0, Seconds = 0;
};

// One GET with curl, the body discarded.
TFetch Curl(const std::string& AUrl) {
  const std::string command =
      "curl -s -o /dev/null -w '%{http_code} %{size_download} %{time_total}' '" + AUrl + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run curl");
  TFetch fetch;
  if (std::fscanf(pipe, "%d %lf %lf", &fetch.Status, &fetch.Bytes, &fetch.Seconds) != 3)
    fetch.Status = 0;
  ::pclose(pipe);
  if (fetch.Status != 200)
    throw std::runtime_error(AUrl + " answered " + std::to_string(fetch.Status));
  return fetch;
}

// Peak resident growth in MB over AWork, from the resident size before it.
template <typename F>
double PeakGrowthMb(F&& AWork) {
  const long before = StatusKb("VmRSS");
  ResetPeakRss();
  AWork();
  return (StatusKb("VmHWM") - before) * 1024 / 1e6;
}

}  // namespace

int Run(int argc, char** argv) {
  const int repeat = argc > 1 ? std::atoi(argv[1]) : 3;
  const long wholeMax = argc > 2 ? std::atol(argv[2]) : 100000;
  std::vector<long> sizes;
  for (int i = 3; i < argc; ++i) sizes.push_back(std::atol(argv[i]));
  if (sizes.empty()) sizes = {10000, 100000, 1000000};

  test::FbTestBed bed({kYear});
  bed.Exec(kYear, kTable);
  TBareFetch bare(bed.Host() + "/" + bed.Port() + ":" + bed.AccountingFile(kYear), bed.Password(),
                  "WIN1252");
  bare.Execute(FillBlock(*std::max_element(sizes.begin(), sizes.end())));

  platform::TRouter router;
  router.SetPrefix("/api/vorn")
      .Use(platform::JsonBody())
      .Use(platform::HandleException())
      .Get("/whole/:n", [](platform::THttpRequest& ARequest, platform::THttpResponse& AResponse) {
        TRequestScope scope(ARequest, kBenchResource.Designs, test::TestSources());
        // No owner: built whole.
        SendList(ARequest, AResponse,
                 scope.Open(kBenchRows, TextBindings({{"N", ARequest.PathParams.at("n")}})));
      });
  RegisterResource(router, kBenchResource, test::TestSources());
  platform::TServerOptions options;
  options.Address = "127.0.0.1";
  options.Port = 0;
  options.Threads = 2;
  platform::THttpServer server(
      options, [&](platform::THttpRequest& request) { return router.Handle(request); });
  server.Start();
  const auto url = [&](const char* AKind, long ARows) {
    return "http://127.0.0.1:" + std::to_string(server.Port()) + "/api/vorn/" + AKind + "/" +
           std::to_string(ARows) + "?exercicio=" + std::to_string(kYear);
  };

  std::printf("ten columns, median of %d runs; VmHWM of this process %ld kB before any answer\n",
              repeat, StatusKb("VmHWM"));
  std::printf("%9s %10s %10s %10s %7s %10s   %s\n", "rows", "MB", "bare ms", "HTTP ms", "ratio",
              "peak +MB", "answer");
  // Streamed answers first, their peak growth counted from the fresh process: the peak is never
  // reset between them.
  const long freshPeak = StatusKb("VmHWM");
  std::vector<double> bareTimes(sizes.size());
  for (std::size_t k = 0; k < sizes.size(); ++k) {
    const long rows = sizes[k];
    long bareRows = bare.Run(Select(rows));  // warm both paths, the pool and the server's cache
    Curl(url("rows", rows));
    std::vector<double> bares, https;
    TFetch fetch;
    for (int i = 0; i < repeat; ++i) {
      bares.push_back(Seconds([&] { bareRows = bare.Run(Select(rows)); }));
      fetch = Curl(url("rows", rows));
      https.push_back(fetch.Seconds);
    }
    bareTimes[k] = Median(bares);
    const double httpTime = Median(https);
    std::printf("%9ld %10.1f %10.1f %10.1f %7.2f %10.1f   streamed (bare fetch read %ld)\n", rows,
                fetch.Bytes / 1e6, bareTimes[k] * 1e3, httpTime * 1e3, httpTime / bareTimes[k],
                (StatusKb("VmHWM") - freshPeak) * 1024 / 1e6, bareRows);
  }
  for (std::size_t k = 0; k < sizes.size(); ++k) {
    const long rows = sizes[k];
    if (rows > wholeMax) continue;
    const TFetch whole = Curl(url("whole", rows));
    const double wholePeak = PeakGrowthMb([&] { Curl(url("whole", rows)); });
    std::printf("%9ld %10.1f %10s %10.1f %7.2f %10.1f   built whole, one run\n", rows,
                whole.Bytes / 1e6, "", whole.Seconds * 1e3, whole.Seconds / bareTimes[k],
                wholePeak);
  }
  server.Stop();
  return 0;
}

int main(int argc, char** argv) {
  return vorn::bench::RunReportingErrors(Run, argc, argv);
}
