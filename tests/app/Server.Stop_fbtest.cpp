// The stop of the server as vorn-server wires it: a request held in a database call past the
// stop deadline is cancelled, answers with the database's error, and Stop returns.

#include "Db.Connection.h"
#include "Db.Cursor.h"
#include "Db.Error.h"
#include "Eventually.h"
#include "FbTestBed.h"
#include "Firebird.Client.h"
#include "Http.Server.h"
#include "LockedRow.h"
#include "LoopbackClient.h"
#include "TestSources.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>

namespace vorn::test {
namespace {

using namespace vorn::platform;

constexpr int kYear = 2024;
constexpr const char* kPool = "STOP_TEST";

TEST(ServerStop, ARequestHeldInADatabaseCallIsCancelledAtTheDeadlineAndStopReturns) {
  if (!FbTestBed::Available()) GTEST_SKIP() << "no Firebird test server configured";
  FbTestBed bed({kYear});
  auto& manager = test::TestSources().Pools;
  manager.DefineOnce(kPool, [&] {
    TConnectionDefinition def;
    def.Params = bed.AccountingParams(kYear);
    return def;
  });
  TLockedRow row(bed, kYear);

  std::atomic<long> code{0};
  TServerOptions options;
  options.Address = "127.0.0.1";
  options.Port = 0;
  options.Threads = 2;
  options.StopTimeout = std::chrono::milliseconds(200);
  options.CancelRunning = [&manager] { manager.CancelRunning(); };
  THttpServer server(options, [&](THttpRequest&) {
    TDbConnection connection(test::TestSources().Pools);
    connection.ConnectionDefName(kPool);
    THttpResponse response;
    try {
      Execute(connection, {TLockedRow::kWaitingUpdate, {}});
      response.Status = 204;
    } catch (const EDatabaseError& e) {
      code = e.Code;
      response.Status = 500;
      response.Body = e.what();
    }
    return response;
  });
  server.Start();

  auto answer = std::async(std::launch::async, [port = server.Port()] {
    return RawExchange(port, "POST /x HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n");
  });
  ASSERT_TRUE(Eventually([&] { return row.Awaited(); }));

  // The ceiling lies well below the lock time-out the statement would otherwise wait out.
  auto stopped = std::async(std::launch::async, [&server] { server.Stop(); });
  EXPECT_EQ(stopped.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  stopped.get();
  const auto reply = answer.get();
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->Status, 500);
  EXPECT_EQ(code, isc_cancelled) << reply->Body;
  manager.Remove(kPool);
}

}  // namespace
}  // namespace vorn::test
