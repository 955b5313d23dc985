// Cost of the data-access layer on a live server: a pooled borrow with a prepared statement
// against opening a connection per request, and reading a large result row by row.
//   VORN_TEST_FB_HOST/PORT/PASSWORD/DATA name the server, as for the tests.
#include "Db.Connection.h"
#include "Db.Cursor.h"
#include "TestSources.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace vorn::platform;
using TClock = std::chrono::steady_clock;

namespace {

std::string Env(const char* AName) {
  const char* value = std::getenv(AName);
  return value ? value : "";
}

long MaxRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

double Seconds(TClock::time_point AStart) {
  return std::chrono::duration<double>(TClock::now() - AStart).count();
}

void SmallQuery(TDbConnection& AConnection) {
  const TCursor cursor(AConnection, {"",
                                     {"select N, TXT from BIG where N = :N",
                                      {{"N", std::int32_t{7}, TFieldType::ftInteger}}},
                                     {},
                                     {}});
}

}  // namespace

int main() {
  const auto folder = std::filesystem::path(Env("VORN_TEST_FB_DATA")) / "bench-db";
  std::filesystem::create_directories(folder);
  const auto file = (folder / "BENCH.FDB").string();
  std::filesystem::remove(file);
  const auto host = Env("VORN_TEST_FB_HOST"), port = Env("VORN_TEST_FB_PORT");
  const auto password = Env("VORN_TEST_FB_PASSWORD");
  CreateDatabase(*vorn::test::TestSources().Pools.Client(),
                 "create database '" + host + "/" + port + ":" + file +
                     "' user 'SYSDBA' password '" + password + "' default character set WIN1252");
  const TConnectionParams params{.Server = host,
                                 .Port = port,
                                 .Database = file,
                                 .User = "SYSDBA",
                                 .Password = password,
                                 .CharacterSet = "WIN1252",
                                 .ForcedWrites = false};
  {
    TDbConnection setup;
    setup.Params(params);
    ExecuteScript(setup,
                  R"(create table BIG (N integer primary key, TXT varchar(60), V numeric(14,2));
      set term ^ ;
      execute block as declare i integer = 0; begin
        while (i < 100000) do begin
          insert into BIG values (:i, 'Descrição do item número ' || :i, :i * 1.25); i = i + 1; end
      end^
      set term ; ^)");
  }
  vorn::test::TestSources().Pools.DefineOnce("BENCH", [&] {
    TConnectionDefinition def;
    def.Params = params;
    return def;
  });

  constexpr int kPooledRounds = 2000;
  auto start = TClock::now();
  for (int i = 0; i < kPooledRounds; ++i) {
    TDbConnection connection(vorn::test::TestSources().Pools);
    connection.ConnectionDefName("BENCH").Open();
    SmallQuery(connection);
  }
  std::printf("pooled borrow + prepared small query: %.1f us per request\n",
              Seconds(start) / kPooledRounds * 1e6);

  constexpr int kUnpooledRounds = 50;
  start = TClock::now();
  for (int i = 0; i < kUnpooledRounds; ++i) {
    TDbConnection connection(vorn::test::TestSources().Pools);
    connection.Params(params).Open();
    SmallQuery(connection);
  }
  std::printf("new connection + prepare + small query: %.1f us per request\n",
              Seconds(start) / kUnpooledRounds * 1e6);

  const long rssBefore = MaxRssKb();
  start = TClock::now();
  TDbConnection connection(vorn::test::TestSources().Pools);
  connection.ConnectionDefName("BENCH").Open();
  long rows = 0;
  {
    TCursor cursor(connection, {"", {"select N, TXT, V from BIG", {}}, {}, {}});
    for (; !cursor.Eof(); cursor.Next()) ++rows;
  }
  std::printf("read %ld rows: %.0f rows/s, peak memory grew by %ld KiB\n", rows,
              rows / Seconds(start), MaxRssKb() - rssBefore);
  connection.Close();
  vorn::test::TestSources().Pools.Remove("BENCH");
  std::filesystem::remove_all(folder);
  return 0;
}
