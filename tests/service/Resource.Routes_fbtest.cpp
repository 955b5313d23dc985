// List answers over a real socket through the router, the middlewares and a service on a real
// accounting database: a long list is sent while its rows are read, byte for byte the list built
// whole; a short one keeps its length; a row that cannot be read breaks the answer off; a client
// that leaves gives the connection back to the pool at once.

#include "Db.Connection.h"
#include "Eventually.h"
#include "FbTestBed.h"
#include "Host.Chain.h"
#include "Http.Router.h"
#include "Http.Server.h"
#include "Json.DataSetWriter.h"
#include "LoopbackClient.h"
#include "Request.Scope.h"
#include "Resource.Send.h"
#include "Resource.Table.h"
#include "TestSources.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

namespace vorn::test {
namespace {

using namespace std::chrono_literals;
using platform::TFieldType;

constexpr int kYear = 2046;
constexpr int kRows = 20000;  // about 5 MB of answer, more than the socket buffers hold
const std::string kPool = "VORN_Pooled_" + std::to_string(kYear);

// Row kRows + 1 holds a code that is no number, so the list up to it fails at its last row.
const std::string kTable = R"(create table STREAM_ROWS (ID integer not null primary key,
    NOME varchar(200), CODE varchar(10));
  set term ^ ;
  execute block as declare i integer = 1; begin
    while (i <= )" + std::to_string(kRows) +
                           R"() do begin
      insert into STREAM_ROWS values (:i, 'LINHA ' || :i || ' ' || rpad('', 150, 'abc'), :i);
      i = i + 1; end
    insert into STREAM_ROWS values (:i, 'SEM CODIGO', 'x');
  end^
  set term ; ^)";

const TQueryDesign kStreamRows{"qryRows",
                               {"select ID, NOME, cast(CODE as integer) as NUM from STREAM_ROWS",
                                "where ID <= :LAST order by ID"},
                               {
                                   {"ID", TFieldType::ftInteger, 0, "ID"},
                                   {"NOME", TFieldType::ftString, 200, "NOME"},
                                   {"NUM", TFieldType::ftInteger, 0, "NUM"},
                               }};

// The rows up to a path's last ID as a list, and as a page of seven records.
void Page(platform::THttpRequest& ARequest, platform::THttpResponse& AResponse,
          TDataSources& ASources);

const TResource kStreamResource{"Stream",
                                {&kStreamRows},
                                {
                                    {.Method = "GET",
                                     .Path = "/rows/:last",
                                     .Design = &kStreamRows,
                                     .Params = {{"last", "LAST"}}},
                                    {.Method = "GET",
                                     .Path = "/page/:last",
                                     .Kind = TAnswerKind::Page,
                                     .Design = &kStreamRows,
                                     .Handler = &Page},
                                }};

void Page(platform::THttpRequest& ARequest, platform::THttpResponse& AResponse,
          TDataSources& ASources) {
  auto scope = std::make_shared<TRequestScope>(ARequest, kStreamResource.Designs, ASources);
  platform::TCursor& rows =
      scope->Open(kStreamRows, TextBindings({{"LAST", ARequest.PathParams.at("last")}}));
  SendPage(ARequest, AResponse, {rows, 7}, std::move(scope));
}

class StreamedLists : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!FbTestBed::Available()) return;
    test::TestSources().Pools.Remove(kPool);
    Bed = std::make_unique<FbTestBed>(std::vector<int>{kYear});
    Bed->Exec(kYear, kTable);
    Router = std::make_unique<platform::TRouter>();
    Router->SetPrefix("/api/vorn");
    UseGlobalChain(*Router, {});
    RegisterResource(*Router, kStreamResource, TestSources());
    platform::TServerOptions options;
    options.Address = "127.0.0.1";
    options.Port = 0;
    options.ReadTimeout = 120s;  // a write that fails has not timed out
    Server = std::make_unique<platform::THttpServer>(
        options, [](platform::THttpRequest& ARequest) { return Router->Handle(ARequest); });
    Server->Start();
  }
  static void TearDownTestSuite() {
    Server.reset();
    Router.reset();
    test::TestSources().Pools.Remove(kPool);
    Bed.reset();
  }
  void SetUp() override {
    if (!Bed) GTEST_SKIP() << "no Firebird test server";
  }

  // The list up to ALast as ToJsonArray writes it whole, from a scope of its own.
  static std::string Whole(int ALast) {
    platform::THttpRequest request;
    request.Method = "GET";
    request.QueryParams.emplace_back("exercicio", std::to_string(kYear));
    TRequestScope scope(request, kStreamResource.Designs, TestSources());
    std::string text;
    platform::ToJsonArray(
        *platform::RowsOf(scope.Open(kStreamRows, TextBindings({{"LAST", std::to_string(ALast)}}))),
        text);
    return text;
  }

  static std::string Request(const std::string& APath) {
    return "GET /api/vorn" + APath + "?exercicio=" + std::to_string(kYear) +
           " HTTP/1.1\r\nHost: x\r\n\r\n";
  }

  // Pooled connections lent out.
  static int Borrowed() {
    auto stats = test::TestSources().Pools.Stats(kPool);
    return stats.Open - stats.Idle;
  }

  static inline std::unique_ptr<FbTestBed> Bed;
  static inline std::unique_ptr<platform::TRouter> Router;
  static inline std::unique_ptr<platform::THttpServer> Server;
};

TEST_F(StreamedLists, LongListsStreamTheWholeListsBytesShortOnesKeepTheirLength) {
  struct TCase {
    std::string Path;
    std::string Body;
    bool Streams;
  } cases[] = {
      {"/rows/3", Whole(3), false},
      {"/rows/" + std::to_string(kRows), Whole(kRows), true},
      {"/page/3", "{\"data\":" + Whole(3) + ",\"records\":7}", false},
      {"/page/" + std::to_string(kRows), "{\"data\":" + Whole(kRows) + ",\"records\":7}", true},
  };
  TRawConnection connection(Server->Port());
  for (const auto& c : cases) {
    connection.Send(Request(c.Path));
    auto answer = connection.Read(60s);
    ASSERT_TRUE(answer) << c.Path;
    EXPECT_EQ(answer->Status, 200) << c.Path;
    EXPECT_EQ(answer->Header("Content-Type"), "application/json; charset=UTF-8") << c.Path;
    EXPECT_EQ(answer->Header("Transfer-Encoding") == "chunked", c.Streams) << c.Path;
    EXPECT_EQ(answer->Header("Content-Length").empty(), c.Streams) << c.Path;
    EXPECT_TRUE(answer->Complete) << c.Path;
    EXPECT_TRUE(answer->Body == c.Body)
        << c.Path << ": " << answer->Body.size() << " bytes, " << c.Body.size() << " expected";
  }
  EXPECT_TRUE(Eventually([] { return Borrowed() == 0; }));
}

TEST_F(StreamedLists, RowThatCannotBeReadLateBreaksTheAnswerOff) {
  TRawConnection connection(Server->Port());
  connection.Send(Request("/rows/" + std::to_string(kRows + 1)));
  auto answer = connection.Read(60s);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->Status, 200);
  EXPECT_FALSE(answer->Complete);
  EXPECT_GT(answer->Body.size(), 64u * 1024);
  EXPECT_TRUE(connection.WaitClosed());
  EXPECT_TRUE(Eventually([] { return Borrowed() == 0; }));
}

TEST_F(StreamedLists, ClientLeavingMidwayGivesTheConnectionBackAtOnce) {
  {
    TRawConnection connection(Server->Port());
    connection.SmallReceiveBuffer();
    connection.Send(Request("/rows/" + std::to_string(kRows)));
    ASSERT_TRUE(connection.ReadSome(1));
    EXPECT_EQ(Borrowed(), 1);  // the answer waits for the client, still reading its rows
  }
  EXPECT_TRUE(Eventually([] { return Borrowed() == 0; }));
}

}  // namespace
}  // namespace vorn::test
