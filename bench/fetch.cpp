// Reading a large list: ROWS rows of a ten-column query written as the list answer by the data
// layer and the JSON writer, beside the same rows read with the bare client API, in one run against
// a test bed on the server named by VORN_TEST_FB_*. Then the peak memory of the list answer for a
// tenth of the rows and for all of them.
//   vorn_bench_fetch [ROWS] [REPEAT]   (default 100000 5)

#include "BareFetch.h"
#include "BenchRows.h"
#include "Db.Connection.h"
#include "Db.Cursor.h"
#include "FbTestBed.h"
#include "Json.DataSetWriter.h"
#include "Measure.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::bench;

namespace {

constexpr int kYear = 2024;

}  // namespace

int Run(int argc, char** argv) {
  const long rows = argc > 1 ? std::atol(argv[1]) : 100000;
  const int repeat = argc > 2 ? std::atoi(argv[2]) : 5;
  test::FbTestBed bed({kYear});
  bed.Exec(kYear, kTable);
  TBareFetch bare(bed.Host() + "/" + bed.Port() + ":" + bed.AccountingFile(kYear), bed.Password(),
                  "WIN1252");
  bare.Execute(FillBlock(rows));
  platform::TDbConnection connection;
  connection.Params(bed.AccountingParams(kYear));
  std::string answer;
  const auto json = [&](long rowCount) {
    platform::TCursor cursor(connection, {"qryBench", {Select(rowCount), {}}, {}, {}});
    answer.clear();
    answer.shrink_to_fit();
    platform::ToJsonArray(*platform::RowsOf(cursor), answer);
  };

  long bareRows = bare.Run(Select(rows));  // warm both paths and the server's cache
  json(rows);
  std::vector<double> bareTimes, jsonTimes;
  for (int i = 0; i < repeat; ++i) {
    bareTimes.push_back(Seconds([&] { bareRows = bare.Run(Select(rows)); }));
    jsonTimes.push_back(Seconds([&] { json(rows); }));
  }
  const double bareTime = Median(bareTimes), jsonTime = Median(jsonTimes);
  std::printf("rows %ld (bare fetch read %ld), 10 columns, median of %d runs\n", rows, bareRows,
              repeat);
  std::printf("  bare client API fetch   %8.1f ms\n", bareTime * 1e3);
  std::printf("  list answer (JSON)      %8.1f ms   answer %.1f MB\n", jsonTime * 1e3,
              answer.size() / 1e6);
  std::printf("  ratio JSON / bare       %8.2f   (target <= 1.30)\n", jsonTime / bareTime);

  std::printf("peak memory growth of one list answer:\n");
  for (const long n : {rows / 10, rows}) {
    answer.clear();
    answer.shrink_to_fit();
    const long before = StatusKb("VmRSS");
    ResetPeakRss();
    json(n);
    const double growthMb = (StatusKb("VmHWM") - before) * 1024 / 1e6;
    const double answerMb = answer.size() / 1e6;
    std::printf("  %7ld rows: answer %6.1f MB, RSS peak +%6.1f MB, beyond the answer %+6.1f MB\n",
                n, answerMb, growthMb, growthMb - answerMb);
  }
  return 0;
}

int main(int argc, char** argv) {
  return vorn::bench::RunReportingErrors(Run, argc, argv);
}
