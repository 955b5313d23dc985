// Cost of the data-access layer on a live server: a pooled borrow with a prepared statement
// against opening a connection per request, and reading a large result row by row.
//   VORN_TEST_FB_HOST/PORT/PASSWORD/DATA name the server, as for the tests.
#include "Db.Connection.h"
#include "Db.Query.h"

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
  const char* Value = std::getenv(AName);
  return Value ? Value : "";
}

long MaxRssKb() {
  rusage Usage{};
  getrusage(RUSAGE_SELF, &Usage);
  return Usage.ru_maxrss;
}

double Seconds(TClock::time_point AStart) {
  return std::chrono::duration<double>(TClock::now() - AStart).count();
}

void SmallQuery(TDbConnection& AConnection) {
  TQuery Query;
  Query.Connection(&AConnection).SQL({"select N, TXT from BIG where N = :N"});
  Query.SetParam("N", std::int32_t{7}, TFieldType::ftInteger);
  Query.Open();
}

}  // namespace

int main() {
  const auto Folder = std::filesystem::path(Env("VORN_TEST_FB_DATA")) / "bench-db";
  std::filesystem::create_directories(Folder);
  const auto File = (Folder / "BENCH.FDB").string();
  std::filesystem::remove(File);
  const auto Host = Env("VORN_TEST_FB_HOST"), Port = Env("VORN_TEST_FB_PORT");
  const auto Password = Env("VORN_TEST_FB_PASSWORD");
  CreateDatabase("create database '" + Host + "/" + Port + ":" + File +
                 "' user 'SYSDBA' password '" + Password + "' default character set WIN1252");
  TConnectionParams Params{{"Server", Host},         {"Port", Port},
                           {"Database", File},       {"User_Name", "SYSDBA"},
                           {"Password", Password},   {"CharacterSet", "WIN1252"},
                           {"ForcedWrites", "False"}};
  {
    TDbConnection Setup;
    Setup.Params(Params);
    ExecuteScript(Setup,
                  R"(create table BIG (N integer primary key, TXT varchar(60), V numeric(14,2));
      set term ^ ;
      execute block as declare i integer = 0; begin
        while (i < 100000) do begin
          insert into BIG values (:i, 'Descrição do item número ' || :i, :i * 1.25); i = i + 1; end
      end^
      set term ; ^)");
  }
  auto Pooled = Params;
  Pooled.emplace_back("Pooled", "True");
  TDbConnectionManager::Instance().DefineOnce("BENCH", [&] {
    TConnectionDefinition Def;
    Def.Params = Pooled;
    return Def;
  });

  constexpr int KPooledRounds = 2000;
  auto Start = TClock::now();
  for (int I = 0; I < KPooledRounds; ++I) {
    TDbConnection Connection;
    Connection.ConnectionDefName("BENCH").Open();
    SmallQuery(Connection);
  }
  std::printf("pooled borrow + prepared small query: %.1f us per request\n",
              Seconds(Start) / KPooledRounds * 1e6);

  constexpr int KUnpooledRounds = 50;
  Start = TClock::now();
  for (int I = 0; I < KUnpooledRounds; ++I) {
    TDbConnection Connection;
    Connection.Params(Params).Open();
    SmallQuery(Connection);
  }
  std::printf("new connection + prepare + small query: %.1f us per request\n",
              Seconds(Start) / KUnpooledRounds * 1e6);

  const long RssBefore = MaxRssKb();
  Start = TClock::now();
  TDbConnection Connection;
  Connection.ConnectionDefName("BENCH").Open();
  TQuery Query;
  Query.Connection(&Connection).SQL({"select N, TXT, V from BIG"});
  long Rows = 0;
  for (Query.Open(); !Query.Eof(); Query.Next()) ++Rows;
  std::printf("read %ld rows: %.0f rows/s, peak memory grew by %ld KiB\n", Rows,
              Rows / Seconds(Start), MaxRssKb() - RssBefore);
  Query.Close();
  Connection.Close();
  TDbConnectionManager::Instance().Remove("BENCH");
  std::filesystem::remove_all(Folder);
  return 0;
}
