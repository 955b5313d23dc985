#include "Eventually.h"
#include "Http.Compression.h"
#include "Http.Middleware.Exception.h"
#include "Http.Middleware.Json.h"
#include "Http.Router.h"
#include "Http.Server.h"
#include "LoopbackClient.h"
#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace vorn::test {
namespace {

using namespace vorn::platform;
using namespace std::chrono_literals;
constexpr const char* kJsonType = "application/json; charset=UTF-8";

// What a client gets that sends ARequest whole before it reads a byte (as Python's http.client
// sends a body), then reads until the server closes: whether the server took all of it, and every
// byte that came back.
struct TSentFirst {
  bool SentWhole = true;
  std::string Received;
};

TSentFirst SendWholeThenRead(unsigned short APort, std::string_view ARequest) {
  TSentFirst result;
  const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(APort);
  ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
  if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(socket);
    throw std::runtime_error("connect to the test server failed");
  }
  for (std::string_view rest = ARequest; !rest.empty();) {
    const auto sent = ::send(socket, rest.data(), rest.size(), MSG_NOSIGNAL);
    if (sent <= 0) {
      result.SentWhole = false;
      break;
    }
    rest.remove_prefix(static_cast<std::size_t>(sent));
  }
  char chunk[16384];
  pollfd readable{socket, POLLIN, 0};
  while (::poll(&readable, 1, 10000) > 0) {
    const auto got = ::recv(socket, chunk, sizeof chunk, 0);
    if (got <= 0) break;
    result.Received.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(socket);
  return result;
}

// The head of the first answer in ABytes, its empty line included, and what follows it.
std::pair<std::string, std::string> SplitHead(const std::string& ABytes) {
  const auto end = ABytes.find("\r\n\r\n");
  if (end == std::string::npos) return {ABytes, ""};
  return {ABytes.substr(0, end + 4), ABytes.substr(end + 4)};
}

// A server on a free loopback port whose handler echoes what the transport delivered.
class LoopbackServer : public ::testing::Test {
 protected:
  void StartServer(TServerOptions AOptions = {}) {
    AOptions.Address = "127.0.0.1";
    AOptions.Port = 0;
    Server = std::make_unique<THttpServer>(
        AOptions, [this](THttpRequest& ARequest) { return Handle(ARequest); });
    Server->Start();
    Port = Server->Port();
  }

  virtual THttpResponse Handle(THttpRequest& ARequest) {
    THttpResponse response;
    std::string text = ARequest.Method + " " + ARequest.Path + " " + ARequest.Version + " " +
                       ARequest.ClientIp + " body=" + ARequest.Body;
    for (const auto& [k, v] : ARequest.QueryParams) text += " " + k + "=" + v;
    text += " agent=" + ARequest.Header("user-agent");
    response.ContentType = "text/plain";
    response.SetHeader("X-Echo", "1");
    response.Send(text);
    return response;
  }

  void TearDown() override {
    if (Server) Server->Stop();
  }

  std::unique_ptr<THttpServer> Server;
  unsigned short Port = 0;
};

TEST_F(LoopbackServer, KeepAliveServesSeveralRequestsOnOneConnection) {
  StartServer();
  TRawConnection connection(Port);
  connection.Send(
      "GET /api/vorn/empenhos%20x?exercicio=2024&fields=E.NEMPG%2Ceq%2C15&a=b+c HTTP/1.1\r\n"
      "Host: x\r\nUser-Agent:   tester/1  \r\n\r\n");
  auto first = connection.Read();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->Status, 200);
  EXPECT_EQ(first->Body,
            "GET /api/vorn/empenhos x HTTP/1.1 127.0.0.1 body= exercicio=2024 "
            "fields=E.NEMPG,eq,15 a=b c agent=tester/1");
  EXPECT_EQ(first->Header("X-Echo"), "1");
  EXPECT_EQ(first->Header("Content-Type"), "text/plain");

  connection.Send("POST /w HTTP/1.1\r\nHost: x\r\nContent-Length: 4\r\n\r\n{\"a\"");
  connection.Send("GET /last HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  auto second = connection.Read();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->Body, "POST /w HTTP/1.1 127.0.0.1 body={\"a\" agent=");
  auto third = connection.Read();
  ASSERT_TRUE(third);
  EXPECT_EQ(third->Header("Connection"), "close");
  EXPECT_TRUE(connection.WaitClosed());
}

TEST_F(LoopbackServer, BodyBeyondTheLimitAnswers413) {
  TServerOptions options;
  options.BodyLimit = 1024;
  StartServer(options);
  auto within = RawExchange(
      Port, "POST /w HTTP/1.1\r\nHost: x\r\nContent-Length: 1024\r\n\r\n" + std::string(1024, 'a'));
  ASSERT_TRUE(within);
  EXPECT_EQ(within->Status, 200);

  TRawConnection connection(Port);
  connection.Send("POST /w HTTP/1.1\r\nHost: x\r\nContent-Length: 1025\r\n\r\n");
  auto answer = connection.Read();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->Status, 413);
  EXPECT_EQ(answer->Header("Content-Type"), kJsonType);
  EXPECT_EQ(answer->Body, R"({"error":"Payload Too Large"})");
  EXPECT_TRUE(connection.WaitClosed());

  auto chunked = RawExchange(Port,
                             "POST /w HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
                             "800\r\n" +
                                 std::string(0x800, 'b') + "\r\n0\r\n\r\n");
  ASSERT_TRUE(chunked);
  EXPECT_EQ(chunked->Status, 413);
}

TEST_F(LoopbackServer, MalformedRequestsAnswer400AndClose) {
  TServerOptions options;
  options.HeaderLimit = 1024;
  StartServer(options);
  struct TCase {
    const char* Name;
    std::string Bytes;
    int Status;
  } cases[] = {
      {"not http", "GARBAGE\r\n\r\n", 400},
      {"bad version", "GET / HTTP/x.y\r\n\r\n", 400},
      {"header without colon", "GET / HTTP/1.1\r\nHost: x\r\nno colon here\r\n\r\n", 400},
      {"bad content length", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: abc\r\n\r\n", 400},
      {"bad target", "GET /a b HTTP/1.1\r\nHost: x\r\n\r\n", 400},
      {"huge header", "GET / HTTP/1.1\r\nX-Big: " + std::string(2048, 'x') + "\r\n\r\n", 431},
  };
  for (const auto& c : cases) {
    TRawConnection connection(Port);
    connection.Send(c.Bytes);
    auto answer = connection.Read();
    ASSERT_TRUE(answer) << c.Name;
    EXPECT_EQ(answer->Status, c.Status) << c.Name;
    EXPECT_EQ(answer->Header("Content-Type"), kJsonType) << c.Name;
    EXPECT_EQ(answer->Body, c.Status == 431 ? R"({"error":"Request Header Fields Too Large"})"
                                            : R"({"error":"Bad Request"})")
        << c.Name;
    EXPECT_TRUE(connection.WaitClosed()) << c.Name;
  }
}

// Each request is followed by another on the same connection: it is served only when the
// server read the first one's end right, and never after a refusal, which ends the connection.
TEST_F(LoopbackServer, RequestsWhoseFramingCannotBeTrustedAreRefusedAndTheConnectionEnds) {
  TServerOptions options;
  options.HeaderLimit = 1024;
  StartServer(options);
  const std::string next = "GET /next HTTP/1.1\r\nHost: x\r\n\r\n";
  const auto chunked = [](const std::string& AHeaders, const std::string& AChunks) {
    return "POST /c HTTP/1.1\r\nHost: x\r\n" + AHeaders + "Transfer-Encoding: chunked\r\n\r\n" +
           AChunks;
  };
  const auto coded = [](const std::string& ACodings, const std::string& ABody) {
    return "POST /c HTTP/1.1\r\nHost: x\r\n" + ACodings + "\r\n" + ABody;
  };
  const std::string extension = ";" + std::string(600, 'e');
  const std::string field = std::string(600, 'f');
  const struct {
    const char* Name;
    std::string Bytes;
    int Status;
  } cases[] = {
      {"HTTP/1.1 without Host", "GET / HTTP/1.1\r\n\r\n", 400},
      {"two Host lines", "GET / HTTP/1.1\r\nHost: x\r\nHost: y\r\n\r\n", 400},
      // The body's end cannot be told: what follows would be read as the next request.
      {"gzip alone", coded("Transfer-Encoding: gzip\r\n", next), 400},
      {"chunked, then gzip", coded("Transfer-Encoding: chunked, gzip\r\n", "1\r\nx\r\n0\r\n\r\n"),
       400},
      {"identity", coded("Transfer-Encoding: identity\r\n", next), 400},
      {"gzip, then chunked", coded("Transfer-Encoding: gzip, chunked\r\n", "1\r\nx\r\n0\r\n\r\n"),
       501},
      {"codings on two lines",
       coded("Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n", "1\r\nx\r\n0\r\n\r\n"),
       501},
      // The head, the chunks' extensions and the trailer share one limit.
      {"an extension beyond the limit",
       chunked("", "1;" + std::string(2000, 'e') + "\r\nx\r\n0\r\n\r\n"), 431},
      {"extensions adding up beyond it",
       chunked("", "1" + extension + "\r\nx\r\n1" + extension + "\r\ny\r\n0\r\n\r\n"), 431},
      {"a trailer beyond the limit",
       chunked("", "1\r\nx\r\n0\r\nX-Late: " + std::string(2000, 't') + "\r\n\r\n"), 431},
      {"head and trailer adding up beyond it",
       chunked("X-Early: " + field + "\r\n", "1\r\nx\r\n0\r\nX-Late: " + field + "\r\n\r\n"), 431},
      // A trailer field never reaches the handler as a header: the echo names no agent.
      {"extension and trailer within it",
       chunked("", "1" + extension + "\r\nx\r\n0\r\nUser-Agent: late\r\n\r\n"), 200},
  };
  for (const auto& c : cases) {
    TRawConnection connection(Port);
    connection.Send(c.Bytes + next);
    auto answer = connection.Read();
    ASSERT_TRUE(answer) << c.Name;
    EXPECT_EQ(answer->Status, c.Status) << c.Name;
    if (c.Status == 200) {
      EXPECT_EQ(answer->Body, "POST /c HTTP/1.1 127.0.0.1 body=x agent=") << c.Name;
      auto after = connection.Read();
      ASSERT_TRUE(after) << c.Name;
      EXPECT_EQ(after->Body.substr(0, 9), "GET /next") << c.Name;
      continue;
    }
    EXPECT_EQ(answer->Header("Content-Type"), kJsonType) << c.Name;
    EXPECT_FALSE(connection.Read()) << c.Name << ": the bytes behind it were served";
  }
}

// Megabytes of trailer or of one chunk's extension, which anyone can send before any check, cost
// the connection no more buffer than the limit: reading stops there and the request is refused.
TEST_F(LoopbackServer, MegabytesOfTrailerOrExtensionCostNoMoreThanTheHeaderLimit) {
  StartServer();
  std::string fields;  // 4 MiB of small trailer fields
  while (fields.size() < 4 * 1024 * 1024) fields += "X-Late: " + std::string(1014, 't') + "\r\n";
  const std::string megabytes(4 * 1024 * 1024, 'm');
  const struct {
    const char* Name;
    std::string Chunks;
  } cases[] = {
      {"many trailer fields", "1\r\nx\r\n0\r\n" + fields + "\r\n"},
      {"one trailer field", "1\r\nx\r\n0\r\nX-Late: " + megabytes + "\r\n\r\n"},
      {"one extension", "1;" + megabytes + "\r\nx\r\n0\r\n\r\n"},
  };
  for (const auto& c : cases) {
    const auto answered = SendWholeThenRead(
        Port, "POST /c HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n" + c.Chunks);
    EXPECT_EQ(answered.Received.substr(0, 13), "HTTP/1.1 431 ") << c.Name;
  }
  EXPECT_GT(Server->ReadBufferPeak(), 0u);
  EXPECT_LE(Server->ReadBufferPeak(), TServerOptions().HeaderLimit);
}

// The server answers 413 from the head alone, then takes what the client still sends and drops
// it, so that the client, done sending, reads the answer; it takes no more than LingerLimit.
TEST_F(LoopbackServer, AClientSendingItsWholeRefusedBodyFirstStillGetsTheAnswer) {
  TServerOptions options;
  options.BodyLimit = 1024;
  options.LingerLimit = 16 * 1024 * 1024;
  StartServer(options);
  const auto post = [](std::size_t ASize) {
    return "POST /w HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(ASize) + "\r\n\r\n" +
           std::string(ASize, 'b');
  };
  const auto answered = SendWholeThenRead(Port, post(8 * 1024 * 1024));
  EXPECT_TRUE(answered.SentWhole);
  const auto [head, body] = SplitHead(answered.Received);
  EXPECT_EQ(head.substr(0, 13), "HTTP/1.1 413 ") << head;
  EXPECT_EQ(body, R"({"error":"Payload Too Large"})");

  EXPECT_FALSE(SendWholeThenRead(Port, post(64 * 1024 * 1024)).SentWhole);
}

TEST_F(LoopbackServer, AClientExpecting100ContinueHearsAtOnceWhetherToSendTheBody) {
  TServerOptions options;
  options.BodyLimit = 1024;
  StartServer(options);
  const std::string expect = "Host: x\r\nExpect: 100-continue\r\n";
  // The client sends the body once it hears 100 when the answers begin with it, else with the
  // head at once (none: it waits for the final answer).
  const struct {
    const char* Name;
    std::string Head, Body;
    std::vector<int> Answers;
  } cases[] = {
      {"a body within the limit",
       "POST /w HTTP/1.1\r\n" + expect + "Content-Length: 4\r\n\r\n",
       "body",
       {100, 200}},
      {"a chunked body",
       "POST /w HTTP/1.1\r\n" + expect + "Transfer-Encoding: chunked\r\n\r\n",
       "4\r\nbody\r\n0\r\n\r\n",
       {100, 200}},
      {"a body beyond the limit",
       "POST /w HTTP/1.1\r\n" + expect + "Content-Length: 5000\r\n\r\n",
       "",
       {413}},
      {"no body", "GET /w HTTP/1.1\r\n" + expect + "\r\n", "", {200}},
      {"an HTTP/1.0 client, never sent 100",
       "POST /w HTTP/1.0\r\nExpect: 100-continue\r\nContent-Length: 4\r\n\r\n",
       "body",
       {200}},
  };
  for (const auto& c : cases) {
    TRawConnection connection(Port);
    const bool waits = c.Answers.front() == 100;
    connection.Send(waits ? c.Head : c.Head + c.Body);
    for (std::size_t i = 0; i < c.Answers.size(); ++i) {
      auto answer = connection.Read();
      ASSERT_TRUE(answer) << c.Name << " answer " << i;
      EXPECT_EQ(answer->Status, c.Answers[i]) << c.Name << " answer " << i;
      if (answer->Status == 100) connection.Send(c.Body);
      if (answer->Status == 200) {
        EXPECT_NE(answer->Body.find(c.Body.empty() ? "body= " : "body=body "), std::string::npos)
            << c.Name << ": " << answer->Body;
      }
    }
  }
}

TEST_F(LoopbackServer, PercentEncodedBytesThatAreNotUTF8Answer400BeforeTheHandler) {
  StartServer();
  const std::string path = "The request path holds percent-encoded bytes that are not UTF-8 text";
  const struct {
    const char* Target;
    std::string Error;  // empty: the handler answers
  } cases[] = {
      {"/a/%C0%AE", path},  // an overlong "."
      {"/a/%FF", path},
      {"/fornecedores/12%C3/validar", path},  // a sequence cut short
      {"/a/%ED%A0%80", path},                 // a surrogate
      {"/a?fields=x,eq,%FF", R"(The query parameter "fields" holds percent-encoded bytes )"
                             "that are not UTF-8 text"},
      {"/a?%FF=1",
       R"(The query parameter "?" holds percent-encoded bytes that are not UTF-8 text)"},
      {"/caf%C3%A9?x=%E4%B8%AD", ""},
  };
  for (const auto& c : cases) {
    TRawConnection connection(Port);
    connection.Send(std::string("GET ") + c.Target + " HTTP/1.1\r\nHost: x\r\n\r\n");
    auto answer = connection.Read();
    ASSERT_TRUE(answer) << c.Target;
    if (c.Error.empty()) {
      EXPECT_EQ(answer->Status, 200) << c.Target;
      EXPECT_EQ(answer->Header("X-Echo"), "1") << c.Target;
      continue;
    }
    EXPECT_EQ(answer->Status, 400) << c.Target;
    EXPECT_EQ(answer->Header("X-Echo"), "") << c.Target;
    EXPECT_EQ(answer->Header("Content-Type"), kJsonType) << c.Target;
    EXPECT_EQ(answer->Body, boost::json::serialize(boost::json::object{{"error", c.Error}}))
        << c.Target;
  }
}

TEST_F(LoopbackServer, AtTheConnectionCapANewClientWaitsUntilOneCloses) {
  TServerOptions options;
  options.MaxConnections = 3;
  StartServer(options);
  const char* request = "GET /x HTTP/1.1\r\nHost: x\r\n\r\n";
  std::vector<std::unique_ptr<TRawConnection>> open;
  for (int i = 0; i < 3; ++i) {
    open.push_back(std::make_unique<TRawConnection>(Port));
    open.back()->Send(request);
    ASSERT_TRUE(open.back()->Read());  // accepted, and kept alive
  }
  TRawConnection waiting(Port);  // connected by the kernel, not yet accepted
  waiting.Send(request);
  EXPECT_FALSE(waiting.Read(300ms));  // observed for a while: nobody reads it
  open.pop_back();
  auto late = waiting.Read();
  ASSERT_TRUE(late);
  EXPECT_EQ(late->Status, 200);
  open.front()->Send(request);  // the others stay served
  ASSERT_TRUE(open.front()->Read());
}

TEST_F(LoopbackServer, SlowClientIsDisconnected) {
  TServerOptions options;
  options.ReadTimeout = 300ms;
  StartServer(options);
  TRawConnection slow(Port);
  slow.Send("GET / HTTP/1.1\r\nHost: x\r\n");  // the header never ends
  EXPECT_TRUE(slow.WaitClosed(10s));

  TRawConnection idle(Port);  // a kept-alive connection that goes quiet is closed as well
  idle.Send("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
  ASSERT_TRUE(idle.Read());
  EXPECT_TRUE(idle.WaitClosed(10s));
}

// Handlers that wait for the test to open a gate, to fill the workers and the queue.
class GatedServer : public LoopbackServer {
 protected:
  THttpResponse Handle(THttpRequest& ARequest) override {
    {
      std::lock_guard lock(EnteredLock);
      ++Entered;
    }
    EnteredChanged.notify_all();
    Gate.wait();
    return LoopbackServer::Handle(ARequest);
  }
  // Waits until ACount requests have reached the handler.
  void WaitEntered(int ACount) {
    std::unique_lock lock(EnteredLock);
    EXPECT_TRUE(EnteredChanged.wait_for(lock, 10s, [&] { return Entered >= ACount; }));
    EXPECT_EQ(Entered, ACount);
  }
  std::promise<void> Open;
  std::shared_future<void> Gate = Open.get_future().share();
  std::mutex EnteredLock;
  std::condition_variable EnteredChanged;
  int Entered = 0;
};

TEST_F(GatedServer, FullQueueAnswers503WithRetryAfter) {
  TServerOptions options;
  options.Threads = 1;
  options.QueueLimit = 1;
  StartServer(options);
  const char* request = "GET /x HTTP/1.1\r\nHost: x\r\n\r\n";
  TRawConnection running(Port), one(Port), other(Port);
  running.Send(request);
  WaitEntered(1);
  // Two requests for the one place in the queue: the one the server reads second is refused
  // at once, the other waits for the worker.
  one.Send(request);
  other.Send(request);
  const int answered = TRawConnection::FirstReadable({&one, &other});
  ASSERT_NE(answered, -1);
  TRawConnection& refused = answered == 0 ? one : other;
  TRawConnection& queued = answered == 0 ? other : one;
  auto busy = refused.Read();
  ASSERT_TRUE(busy);
  EXPECT_EQ(busy->Status, 503);
  EXPECT_EQ(busy->Header("Retry-After"), "1");
  EXPECT_EQ(busy->Header("Content-Type"), kJsonType);
  EXPECT_EQ(busy->Body, R"({"error":"Service Unavailable"})");

  Open.set_value();
  auto first = running.Read(), second = queued.Read();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->Status, 200);
  EXPECT_EQ(second->Status, 200);
  refused.Send(request);  // the connection stays usable once there is room again
  auto retried = refused.Read();
  ASSERT_TRUE(retried);
  EXPECT_EQ(retried->Status, 200);
}

TEST_F(GatedServer, StopLetsRunningRequestsFinishThenRefusesConnections) {
  StartServer();
  TRawConnection idle(Port), first(Port), second(Port);
  first.Send("GET /x HTTP/1.1\r\nHost: x\r\n\r\n");
  second.Send("GET /y HTTP/1.1\r\nHost: x\r\n\r\n");
  WaitEntered(2);
  // The requests may finish only once Stop is under way, which closing the idle connection shows.
  bool idleClosed = false;
  std::thread opener([&] {
    idleClosed = idle.WaitClosed(10s);
    Open.set_value();
  });
  Server->Stop();  // returns once both answers are out
  opener.join();
  EXPECT_TRUE(idleClosed);
  for (auto* connection : {&first, &second}) {
    auto answer = connection->Read(1s);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->Status, 200);
    EXPECT_EQ(answer->Header("Connection"), "close");
    EXPECT_TRUE(connection->WaitClosed(1s));
  }
  EXPECT_THROW(TRawConnection late(Port), std::runtime_error);
}

TEST(LoopbackRouter, RouterAnswersOverTheWire) {
  TRouter router;
  router.SetPrefix("/api/vorn").Get("/ping", [](THttpRequest&, THttpResponse& AResponse) {
    AResponse.SendJson(R"({"serverStatus":"ok"})");
    AResponse.ContentType = "application/json; charset=UTF-8";
  });
  TServerOptions options;
  options.Address = "127.0.0.1";
  options.Port = 0;
  THttpServer server(options, [&](THttpRequest& ARequest) { return router.Handle(ARequest); });
  server.Start();
  auto ping = RawExchange(server.Port(), "GET /api/vorn/ping HTTP/1.1\r\nHost: x\r\n\r\n");
  ASSERT_TRUE(ping);
  EXPECT_EQ(ping->Body, R"({"serverStatus":"ok"})");
  EXPECT_EQ(ping->Header("Content-Type"), "application/json; charset=UTF-8");
  auto missing = RawExchange(server.Port(), "DELETE /api/vorn/ping HTTP/1.0\r\n\r\n");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->Status, 405);
  EXPECT_EQ(missing->Body, "Method Not Allowed");
  auto noContent = RawExchange(server.Port(), "GET /api/vorn/none HTTP/1.1\r\nHost: x\r\n\r\n");
  ASSERT_TRUE(noContent);
  EXPECT_EQ(noContent->Status, 404);
}

TEST(LoopbackFileBody, SendsTheFileAsItWasWhenTheAnswerWasMade) {
  auto path = std::filesystem::temp_directory_path() /
              ("vorn-body-file-" + std::to_string(::getpid()) + ".txt");
  std::string content;
  for (int i = 0; content.size() < 300 * 1024; ++i)  // several chunks, the last one partial
    content += "line " + std::to_string(i) + "\r\n\x01\xff";
  std::ofstream(path, std::ios::binary) << content;

  TServerOptions options;
  options.Address = "127.0.0.1";
  options.Port = 0;
  THttpServer server(options, [&](THttpRequest&) {
    THttpResponse response;
    EXPECT_TRUE(response.SendFile(path.string()));
    response.ContentType = "text/plain; charset=UTF-8";
    std::ofstream(path, std::ios::binary | std::ios::app) << "written after the answer was made";
    return response;
  });
  server.Start();
  TRawConnection connection(server.Port());
  for (int i = 0; i < 2; ++i) {  // and the connection is kept alive after a file answer
    connection.Send("GET /f HTTP/1.1\r\nHost: x\r\n\r\n");
    auto answer = connection.Read();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->Status, 200);
    EXPECT_EQ(answer->Header("Content-Length"), std::to_string(content.size()));
    EXPECT_EQ(answer->Header("Content-Type"), "text/plain; charset=UTF-8");
    EXPECT_TRUE(answer->Body == content) << answer->Body.size() << " bytes";
    content += "written after the answer was made";
  }
  std::filesystem::remove(path);

  THttpResponse response;
  EXPECT_FALSE(response.SendFile(path.string()));
  EXPECT_FALSE(response.SendFile(std::filesystem::temp_directory_path().string()));
  EXPECT_FALSE(response.BodyFile);
}

// Answers a body of as many bytes as the query's n names, each byte telling its place.
class LargeAnswerServer : public LoopbackServer {
 protected:
  THttpResponse Handle(THttpRequest& ARequest) override {
    THttpResponse response;
    response.ContentType = "text/plain";
    response.Send(Body(std::stoul(ARequest.QueryParams.at(0).second)));
    return response;
  }

  static std::string Body(std::size_t ASize) {
    std::string body;
    for (std::size_t i = 0; body.size() < ASize; ++i) body += std::to_string(i) + ",";
    body.resize(ASize);
    return body;
  }
};

// 16 MB is beyond what the kernel's socket buffers take at once.
TEST_F(LargeAnswerServer, AnswersTheSocketCannotTakeAtOnceArriveWholeAndInOrder) {
  StartServer();
  TRawConnection connection(Port);
  // Pipelined: the later requests are in before the first answer has gone; the last one, from an
  // HTTP/1.0 client, ends the connection.
  connection.Send(
      "GET /a?n=16000000 HTTP/1.1\r\nHost: x\r\n\r\n"
      "GET /b?n=10 HTTP/1.1\r\nHost: x\r\n\r\n"
      "GET /c?n=3000000 HTTP/1.0\r\n\r\n");
  for (std::size_t size : {16000000, 10, 3000000}) {
    auto answer = connection.Read();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->Status, 200);
    EXPECT_EQ(answer->Header("Content-Length"), std::to_string(size));
    EXPECT_TRUE(answer->Body == Body(size)) << answer->Body.size() << " bytes";
  }
  EXPECT_TRUE(connection.WaitClosed());
}

// Piece I of a streamed test body.
std::string Piece(int AIndex) {
  return std::to_string(AIndex) + std::string(10000, 'x') + ";";
}

// A body of Count pieces (endless when negative) that raises at piece FailAt and counts, in Gone,
// the bodies that went.
class TPiecesBody final : public IBodyStream {
 public:
  TPiecesBody(int ACount, int AFailAt, std::atomic<int>& AGone)
      : FCount(ACount), FFailAt(AFailAt), FGone(AGone) {}
  ~TPiecesBody() override { ++FGone; }
  bool Fill(std::string& ABuffer) override {
    if (FNext == FFailAt) throw std::runtime_error("piece cannot be read");
    ABuffer += Piece(FNext++);
    return FCount < 0 || FNext < FCount;
  }

 private:
  int FCount, FFailAt, FNext = 0;
  std::atomic<int>& FGone;
};

// Answers "head:" and a streamed body whose pieces and failure the query names (n, fail).
class StreamingServer : public LoopbackServer {
 protected:
  THttpResponse Handle(THttpRequest& ARequest) override {
    int count = 0, failAt = -1;
    for (const auto& [name, value] : ARequest.QueryParams)
      (name == "n" ? count : failAt) = std::stoi(value);
    THttpResponse response;
    response.SendJson("head:");
    response.ContentType = "text/plain";
    response.BodyStream = std::make_shared<TPiecesBody>(count, failAt, Gone);
    return response;
  }

  static std::string Whole(int ACount) {
    std::string body = "head:";
    for (int i = 0; i < ACount; ++i) body += Piece(i);
    return body;
  }

  std::atomic<int> Gone{0};
};

TEST_F(StreamingServer, StreamedBodyArrivesInChunksOnAConnectionKeptAlive) {
  StartServer();
  TRawConnection connection(Port);
  for (int n : {1, 20}) {
    connection.Send("GET /s?n=" + std::to_string(n) + " HTTP/1.1\r\nHost: x\r\n\r\n");
    auto answer = connection.Read();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->Status, 200);
    EXPECT_EQ(answer->Header("Transfer-Encoding"), "chunked");
    EXPECT_EQ(answer->Header("Content-Type"), "text/plain");
    EXPECT_FALSE(answer->Header("Content-Length").size());
    EXPECT_TRUE(answer->Complete);
    EXPECT_TRUE(answer->Body == Whole(n)) << answer->Body.size() << " bytes";
  }
  EXPECT_EQ(Gone, 2);
}

TEST_F(StreamingServer, ClientWithoutChunksGetsTheWholeBodyWithItsLength) {
  StartServer();
  auto answer = RawExchange(Port, "GET /s?n=20 HTTP/1.0\r\n\r\n");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->Status, 200);
  EXPECT_EQ(answer->Header("Content-Length"), std::to_string(Whole(20).size()));
  EXPECT_TRUE(answer->Body == Whole(20));
  auto failing = RawExchange(Port, "GET /s?n=20&fail=7 HTTP/1.0\r\n\r\n");
  ASSERT_TRUE(failing);
  EXPECT_EQ(failing->Status, 500);
}

TEST_F(StreamingServer, BodyFailingMidwayBreaksTheConnectionOffWithoutTheLastChunk) {
  StartServer();
  TRawConnection connection(Port);
  connection.Send("GET /s?n=20&fail=7 HTTP/1.1\r\nHost: x\r\n\r\n");
  auto answer = connection.Read();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->Status, 200);
  EXPECT_FALSE(answer->Complete);
  EXPECT_TRUE(answer->Body == Whole(7)) << answer->Body.size() << " bytes";
  EXPECT_TRUE(connection.WaitClosed());
  EXPECT_EQ(Gone, 1);
}

TEST_F(StreamingServer, ClientLeavingMidwayEndsTheBodyAtOnce) {
  TServerOptions options;
  options.ReadTimeout = 120s;  // the write that fails is not one that timed out
  StartServer(options);
  {
    TRawConnection connection(Port);
    connection.SmallReceiveBuffer();
    connection.Send("GET /s?n=-1 HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_TRUE(connection.ReadSome(1));
    EXPECT_EQ(Gone, 0);
  }
  EXPECT_TRUE(Eventually([&] { return Gone == 1; }));
}

TEST_F(StreamingServer, StopEndsAnAnswerItsClientDoesNotTake) {
  TServerOptions options;
  options.ReadTimeout = 120s;
  options.StopTimeout = 200ms;
  StartServer(options);
  TRawConnection connection(Port);
  connection.SmallReceiveBuffer();
  connection.Send("GET /s?n=-1 HTTP/1.1\r\nHost: x\r\n\r\n");
  ASSERT_TRUE(connection.ReadSome(1));
  Server->Stop();  // returns although the last write never completes
  EXPECT_EQ(Gone, 1);
}

// Routes of every kind of answer behind the middlewares that shape them, with a stand-in of a
// token check in front of "/secret".
class AnswerKinds : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(FFile, std::ios::binary) << std::string(100000, 'f');
    FRouter.Use(JsonBody()).Use(HandleException()).Use(CompressAnswers());
    FRouter.Use([](THttpRequest& ARequest, THttpResponse& AResponse, const TNext& ANext) {
      if (ARequest.Path != "/secret") return ANext();
      AResponse.Status = 401;
      AResponse.SendJson(R"({"error":"Token not found"})");
    });
    const auto json = [](std::string AText) {
      return [AText](THttpRequest&, THttpResponse& AResponse) { AResponse.SendJson(AText); };
    };
    std::string big = "[";
    for (int i = 0; i < 500; ++i) big += R"({"id":)" + std::to_string(i) + R"(,"nome":"POSTO"},)";
    big.back() = ']';
    FRouter.Get("/object", json(R"({"a":1})"))
        .Get("/list", json("[1,2,3]"))
        .Get("/big", json(big))
        .Get("/stream",
             [this](THttpRequest&, THttpResponse& AResponse) {
               AResponse.SendJson("[");
               AResponse.BodyStream = std::make_shared<TPiecesBody>(5, -1, FGone);
             })
        .Get("/file",
             [this](THttpRequest&, THttpResponse& AResponse) {
               AResponse.ContentType = "text/plain; charset=UTF-8";
               AResponse.SendFile(FFile.string());
             })
        .Get("/fail", [](THttpRequest&, THttpResponse&) { throw EHttpError(409, "in the way"); })
        .Get("/empty", [](THttpRequest&, THttpResponse& AResponse) { AResponse.Status = 204; })
        .Get("/cached",
             [](THttpRequest&, THttpResponse& AResponse) {
               AResponse.Status = 304;
               AResponse.SetHeader("ETag", "\"v1\"");
             })
        .Post("/write", json("{}"));
    FServer = ServeOnLoopback(FRouter);
  }
  void TearDown() override {
    FServer.reset();
    std::filesystem::remove(FFile);
  }

  // With an id of its own, which every answer sends back, so that two answers can be compared
  // whole.
  std::string Exchange(const std::string& AMethod, const std::string& APath,
                       const std::string& AHeaders) const {
    return SendWholeThenRead(FServer->Port(),
                             AMethod + " " + APath + " HTTP/1.1\r\n" + AHeaders +
                                 "X-Request-Id: kinds\r\nConnection: close\r\n\r\n")
        .Received;
  }

  std::filesystem::path FFile = std::filesystem::temp_directory_path() /
                                ("vorn-answer-kinds-" + std::to_string(::getpid()) + ".txt");
  std::atomic<int> FGone{0};
  TRouter FRouter;
  std::unique_ptr<THttpServer> FServer;
};

// A HEAD request gets exactly the head its GET gets, and not a byte after it.
TEST_F(AnswerKinds, HeadGetsTheHeadOfItsGetAndNoBody) {
  const std::string host = "Host: x\r\n", gzip = "Host: x\r\nAccept-Encoding: gzip\r\n";
  const struct {
    const char* Name;
    std::string Path, Headers;
  } cases[] = {
      {"object", "/object", host},
      {"list", "/list", host},
      {"gzip", "/big", gzip},
      {"streamed list", "/stream", host},
      {"streamed gzip", "/stream", gzip},
      {"file", "/file", host},
      {"gzip file", "/file", gzip},
      {"error", "/fail", host},
      {"not found", "/none", host},
      {"method not allowed", "/write", host},
      {"no token", "/secret", host},
      {"no content", "/empty", host},
      {"not modified", "/cached", host},
      {"refused by the transport", "/object", ""},
  };
  for (const auto& c : cases) {
    const auto [head, body] = SplitHead(Exchange("GET", c.Path, c.Headers));
    ASSERT_NE(head.find("\r\n\r\n"), std::string::npos) << c.Name;
    EXPECT_EQ(Exchange("HEAD", c.Path, c.Headers), head) << c.Name;
    const bool bodyless = c.Path == "/empty" || c.Path == "/cached";
    EXPECT_EQ(body.empty(), bodyless) << c.Name;
    // A 204 or 304 says no length either: a cache would store an empty page.
    if (bodyless) {
      EXPECT_EQ(head.find("Content-Length"), std::string::npos) << c.Name << head;
    }
  }
  EXPECT_EQ(FGone, 4);  // the streams of both HEADs went unread
}

// On a kept-alive connection each answer begins right where the one to a HEAD ends.
TEST_F(AnswerKinds, AnswersBehindAHeadStartWhereItsHeadEnds) {
  const auto answered =
      SendWholeThenRead(FServer->Port(),
                        "HEAD /write HTTP/1.1\r\nHost: x\r\n\r\n"
                        "HEAD /none HTTP/1.1\r\nHost: x\r\n\r\n"
                        "HEAD /stream HTTP/1.1\r\nHost: x\r\n\r\n"
                        "GET /empty HTTP/1.1\r\nHost: x\r\n\r\n"
                        "GET /object HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  std::string rest = answered.Received;
  for (const char* status : {"405", "404", "200", "204", "200"}) {
    auto [head, after] = SplitHead(rest);
    EXPECT_EQ(head.substr(0, 13), std::string("HTTP/1.1 ") + status + " ") << head;
    rest = std::move(after);
  }
  EXPECT_EQ(rest, R"({"a":1})");
}

}  // namespace
}  // namespace vorn::test
