// Reading a large list: ROWS rows of a ten-column query written as the list answer by the data
// layer and the JSON writer, beside the same rows read with the bare client API, in one run against
// a test bed on the server named by VORN_TEST_FB_*. Then the peak memory of the list answer for a
// tenth of the rows and for all of them.
//   vorn_bench_fetch [ROWS] [REPEAT]   (default 100000 5)

#include "BareFetch.h"
#include "Db.Connection.h"
#include "Db.Query.h"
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

constexpr int KYear = 2024;

constexpr const char* KTable = R"(
create table BENCH_ROWS (
  ID integer not null primary key, QTD integer, VALOR double precision, TAXA double precision,
  DT date, VENC date, CRIADO timestamp, ALTERADO timestamp, NOME varchar(60), OBS varchar(120)))";

std::string FillBlock(long ARows) {
  return "execute block as declare I integer = 0; begin while (I < " + std::to_string(ARows) +
         ") do begin insert into BENCH_ROWS values (:I, mod(:I, 97), :I * 1.25, 1.0 / (:I + 3), "
         "dateadd(mod(:I, 3650) day to date '2015-01-01'), dateadd(mod(:I, 365) day to date "
         "'2024-01-01'), dateadd(:I second to timestamp '2024-01-01 08:00:00.123'), "
         "dateadd(:I millisecond to timestamp '2024-06-30 23:59:59.999'), 'FORNECEDOR AÇÃO Nº ' "
         "|| :I, 'Observação do registro ' || :I || ' com texto um pouco mais longo para o "
         "campo'); "
         "I = I + 1; end end";
}

std::string Select(long ARows) {
  return "select ID, QTD, VALOR, TAXA, DT, VENC, CRIADO, ALTERADO, NOME, OBS from BENCH_ROWS "
         "where ID < " +
         std::to_string(ARows);
}

}  // namespace

int Run(int argc, char** argv) {
  const long Rows = argc > 1 ? std::atol(argv[1]) : 100000;
  const int Repeat = argc > 2 ? std::atoi(argv[2]) : 5;
  test::FbTestBed Bed({KYear});
  Bed.Exec(KYear, KTable);
  TBareFetch Bare(Bed.Host() + "/" + Bed.Port() + ":" + Bed.AccountingFile(KYear), Bed.Password(),
                  "WIN1252");
  Bare.Execute(FillBlock(Rows));
  platform::TDbConnection Connection;
  Connection.Params(Bed.AccountingParams(KYear));
  platform::TQuery Query("qryBench");
  Query.Connection(&Connection);
  std::string Answer;
  const auto Json = [&](long ARows) {
    Query.Close();
    Query.SQL({Select(ARows)});
    Query.Open();
    Answer.clear();
    Answer.shrink_to_fit();
    platform::ToJsonArray(Query, Answer);
    Query.Close();
  };

  long BareRows = Bare.Run(Select(Rows));  // warm both paths and the server's cache
  Json(Rows);
  std::vector<double> BareTimes, JsonTimes;
  for (int I = 0; I < Repeat; ++I) {
    BareTimes.push_back(Seconds([&] { BareRows = Bare.Run(Select(Rows)); }));
    JsonTimes.push_back(Seconds([&] { Json(Rows); }));
  }
  const double BareTime = Median(BareTimes), JsonTime = Median(JsonTimes);
  std::printf("rows %ld (bare fetch read %ld), 10 columns, median of %d runs\n", Rows, BareRows,
              Repeat);
  std::printf("  bare client API fetch   %8.1f ms\n", BareTime * 1e3);
  std::printf("  list answer (JSON)      %8.1f ms   answer %.1f MB\n", JsonTime * 1e3,
              Answer.size() / 1e6);
  std::printf("  ratio JSON / bare       %8.2f   (target <= 1.30)\n", JsonTime / BareTime);

  std::printf("peak memory growth of one list answer:\n");
  for (const long N : {Rows / 10, Rows}) {
    Answer.clear();
    Answer.shrink_to_fit();
    const long Before = StatusKb("VmRSS");
    ResetPeakRss();
    Json(N);
    const double GrowthMb = (StatusKb("VmHWM") - Before) * 1024 / 1e6;
    const double AnswerMb = Answer.size() / 1e6;
    std::printf("  %7ld rows: answer %6.1f MB, RSS peak +%6.1f MB, beyond the answer %+6.1f MB\n",
                N, AnswerMb, GrowthMb, GrowthMb - AnswerMb);
  }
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
