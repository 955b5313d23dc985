// The token, cross-origin and diagnostic pieces in the order start-up chains them.
#include "HostStack.h"
#include "ResponseBody.h"

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vorn::test {
namespace {

// Parses the body as it came, so an answer that is not JSON throws here and fails the test rather
// than comparing unequal.
boost::json::value Json(const platform::THttpResponse& AAnswer) {
  return boost::json::parse(AAnswer.Body);
}

// The one origin these tests expect to be echoed back in Access-Control-Allow-Origin. Held as a
// header-list element, it can stand in a request's braces next to THostStack::Bearer().
const platform::THeaderList::value_type kOrigin{"Origin", kAllowedOrigin};
const platform::THeaderList::value_type kJson{"Content-Type", "application/json"};

TEST(HostPipeline, PingIsPublicAndNeedsNoConfirmation) {
  THostStack host;
  // The trailing slash must not turn the public path into an unknown one, which would answer 401
  // here.
  for (const char* path : {"/api/vorn/ping", "/api/vorn/ping/"}) {
    auto answer = host.Send("GET", path);
    EXPECT_EQ(answer.Status, 200) << path;
    EXPECT_EQ(answer.ContentType, "application/json; charset=UTF-8");
    EXPECT_EQ(Json(answer).at("serverStatus"), "online");
  }
  // Even a token that is sent goes unconfirmed on the public path: the call list below stays
  // empty.
  EXPECT_EQ(host.Send("GET", "/api/vorn/ping", {THostStack::Bearer()}).Status, 200);
  EXPECT_TRUE(host.Auth.Calls().empty());
  // Public paths match by exact case. "Ping" is not one of them, so the token check answers 401
  // before the router could say 404.
  EXPECT_EQ(host.Send("GET", "/api/vorn/Ping").Status, 401);
}

TEST(HostPipeline, TokenCheckComesBeforeRouting) {
  THostStack host;
  // An unknown path, two real routes and a path outside the prefix get the same 401, so a caller
  // without a token cannot tell which routes exist.
  for (const auto& [method, path] :
       std::vector<std::pair<std::string, std::string>>{{"GET", "/api/vorn/nada"},
                                                        {"GET", "/api/vorn/log"},
                                                        {"POST", "/api/vorn/test/connection"},
                                                        {"GET", "/outside/the/prefix"}}) {
    auto answer = host.Send(method, path);
    EXPECT_EQ(answer.Status, 401) << path;
    EXPECT_EQ(Json(answer), boost::json::parse(R"({"error":"Token not found"})"));
  }
  EXPECT_TRUE(host.Auth.Calls().empty());

  // With a token the router's own answers show through: 404 for an unknown path, 405 for a known
  // path with the wrong method.
  auto unknown = host.Send("GET", "/api/vorn/nada", {THostStack::Bearer()});
  EXPECT_EQ(unknown.Status, 404);
  EXPECT_EQ(unknown.Body, "Not Found");
  auto wrongMethod = host.Send("DELETE", "/api/vorn/log", {THostStack::Bearer()});
  EXPECT_EQ(wrongMethod.Status, 405);
  // Both requests were confirmed with the authentication service first, although neither matched a
  // route.
  EXPECT_EQ(host.Auth.Calls().size(), 2u);
}

TEST(HostPipeline, CookieTokenOnGetAndPost) {
  THostStack host;
  // The value decodes to {"access_key":"a.b.c","refresh_key":"r"}. The theme cookie in front makes
  // the host pick _token out of several cookies.
  const platform::THeaderList::value_type cookie{
      "Cookie",
      "theme=dark; _token=%7B%22access_key%22%3A%22a.b.c%22%2C%22refresh_key%22%3A%22r%22%7D"};
  EXPECT_EQ(host.Send("GET", "/api/vorn/log", {cookie}).Status, 200);
  // The connection test then fails for its missing members: the token passed.
  auto post = host.Send("POST", "/api/vorn/test/connection", {cookie, kJson}, "{}");
  EXPECT_EQ(post.Status, 500);
  EXPECT_EQ(Json(post), boost::json::parse(R"({"error":"Value 'server' not found"})"));

  const auto& calls = host.Auth.Calls();
  ASSERT_EQ(calls.size(), 2u);
  // Calls are compared in sending order: index 0 is the GET, which asks with validar-chave=N, and
  // index 1 the POST, which asks with S.
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(calls[i].Url,
              std::string(kAuthUrl) + (i == 0 ? "authorize?validar-chave=N&id-system=7"
                                              : "authorize?validar-chave=S&id-system=7"));
    // Compares the whole header list, so the access key must be the only thing forwarded; the
    // refresh key stays out of the call.
    EXPECT_EQ(calls[i].Headers, (platform::THeaderList{{"Authorization", "bearer a.b.c"}}));
  }

  // This cookie decodes to an access_key without a refresh_key, which the refresh route needs. It
  // is answered 400, and the call count checked at the end of the test does not grow.
  auto refresh = host.Send("GET", "/api/vorn/refresh",
                           {{"Cookie", "_token=%7B%22access_key%22%3A%22a%22%7D"}});
  EXPECT_EQ(refresh.Status, 400);
  EXPECT_EQ(Json(refresh), boost::json::parse(R"({"error":"Invalid Token"})"));

  // A cookie that cannot be decoded carries no token.
  auto broken = host.Send("GET", "/api/vorn/log",
                          {{"Cookie", "_token=%7B%22access_key%22%3A%22a.b.c%22%7D%"}, kOrigin});
  EXPECT_EQ(broken.Status, 401);
  EXPECT_EQ(Json(broken), boost::json::parse(R"({"error":"Token not found"})"));
  // The refusal still carries the cross-origin header, so a browser lets the page read the 401.
  EXPECT_EQ(broken.Header("Access-Control-Allow-Origin"), kAllowedOrigin);
  EXPECT_EQ(calls.size(), 2u);
}

TEST(HostPipeline, ServiceAnswersReachTheClient) {
  THostStack host;
  host.Auth.Refuse();
  auto refused = host.Send("GET", "/api/vorn/log", {THostStack::Bearer(), kOrigin});
  // The service's 401 does not become the client's 401: it arrives as a 500 whose error text is
  // the service's status line. A plain 401 from the host means that no token was found.
  EXPECT_EQ(refused.Status, 500);
  EXPECT_EQ(Json(refused), boost::json::parse(R"({"error":"HTTP/1.1 401 Unauthorized"})"));
  EXPECT_EQ(refused.Header("Access-Control-Allow-Origin"), kAllowedOrigin);

  // A successful answer with a body of this type is not taken as a confirmation. It replaces the
  // route's answer, body and content type unchanged, so the log listing is never seen.
  host.Auth.AnswerOk(R"({"mensagem":"senha expirada"})", "application/problem+json");
  auto passed = host.Send("GET", "/api/vorn/log", {THostStack::Bearer()});
  EXPECT_EQ(passed.Status, 200);
  EXPECT_EQ(passed.Body, R"({"mensagem":"senha expirada"})");
  EXPECT_EQ(passed.ContentType, "application/problem+json");

  host.Auth.Down();
  auto down = host.Send("GET", "/api/vorn/log", {THostStack::Bearer()});
  EXPECT_EQ(down.Status, 500);
  EXPECT_FALSE(Json(down).at("error").as_string().empty());
}

TEST(HostPipeline, CrossOriginHeadersOnEveryAnswerAndPreflightWithoutToken) {
  THostStack host;
  auto preflight = host.Send("OPTIONS", "/api/vorn/empenhos",
                             {kOrigin, {"Access-Control-Request-Method", "GET"}});
  // A preflight carries no token, yet it must get 204 instead of 401, or the browser would never
  // send the real request.
  EXPECT_EQ(preflight.Status, 204);
  EXPECT_TRUE(preflight.Body.empty());
  EXPECT_EQ(preflight.Header("Access-Control-Allow-Origin"), kAllowedOrigin);
  EXPECT_EQ(preflight.Header("Access-Control-Allow-Credentials"), "true");
  EXPECT_EQ(preflight.Header("Access-Control-Allow-Methods"),
            "GET, POST, PUT, DELETE, PATCH, OPTIONS");
  EXPECT_NE(preflight.Header("Access-Control-Allow-Headers").find("x-username"), std::string::npos);

  auto unauthorized = host.Send("GET", "/api/vorn/empenhos", {kOrigin});
  EXPECT_EQ(unauthorized.Status, 401);
  EXPECT_EQ(unauthorized.Header("Access-Control-Allow-Origin"), kAllowedOrigin);
  EXPECT_EQ(unauthorized.Header("Access-Control-Allow-Credentials"), "true");

  // An origin that is not allowed is still served. Only Access-Control-Allow-Origin is left out,
  // and that makes the browser withhold the answer from the page.
  auto stranger = host.Send("GET", "/api/vorn/ping", {{"Origin", "https://evil.example"}});
  EXPECT_EQ(stranger.Status, 200);
  EXPECT_FALSE(stranger.HasHeader("Access-Control-Allow-Origin"));
  EXPECT_EQ(stranger.Header("Access-Control-Allow-Credentials"), "true");

  // Invalid JSON is answered before the cross-origin middleware runs.
  auto invalid = host.Send("POST", "/api/vorn/test/connection", {kOrigin, kJson}, "{oops");
  EXPECT_EQ(invalid.Status, 400);
  EXPECT_EQ(invalid.Body, "Invalid JSON");
  EXPECT_FALSE(invalid.HasHeader("Access-Control-Allow-Credentials"));
  EXPECT_TRUE(host.Auth.Calls().empty());
}

TEST(HostPipeline, AccessLogRecordsOnlyTheRequestsThatWentThroughToTheRoutes) {
  namespace fs = std::filesystem;
  const fs::path folder =
      fs::temp_directory_path() / ("vorn-host-access-" + std::to_string(::getpid()));
  // Every file in this folder is read back below, so leftovers from an earlier run with the same
  // process id would add lines.
  fs::remove_all(folder);
  THostStack host;
  host.AccessLog->Open(folder.string(), "vorn-server");
  // Decodes to an access_key alone, which makes the refresh case below end in 400.
  const platform::THeaderList::value_type keyless{"Cookie",
                                                  "_token=%7B%22access_key%22%3A%22a%22%7D"};
  struct TCase {
    const char* Method;
    const char* Path;
    platform::THeaderList Headers;
    std::string Body;
    int Status;
    // Whether the request must leave a line in the access log. Status alone does not decide it:
    // 404 and 405 from the router are recorded, 400 and 401 from a middleware are not.
    bool Recorded;
  };
  const TCase cases[] = {
      {"GET", "/api/vorn/ping", {}, "", 200, true},
      {"GET", "/api/vorn/nada", {THostStack::Bearer()}, "", 404, true},
      {"DELETE", "/api/vorn/log", {THostStack::Bearer()}, "", 405, true},
      // Answered by a middleware, which stopped the chain there.
      {"POST", "/api/vorn/test/connection", {kJson}, "{oops", 400, false},
      {"OPTIONS", "/api/vorn/empenhos", {kOrigin}, "", 204, false},
      {"GET", "/api/vorn/log", {}, "", 401, false},
      {"GET", "/api/vorn/refresh", {keyless}, "", 400, false},
      // The handler raised.
      {"POST", "/api/vorn/test/connection", {THostStack::Bearer(), kJson}, "{}", 500, false},
  };
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    EXPECT_EQ(host.Send(c.Method, c.Path, c.Headers, c.Body).Status, c.Status)
        << c.Method << " " << c.Path;
    // The first case, for example, expects "GET /api/vorn/ping HTTP/1.1" 200, with the quotes
    // around the request part.
    if (c.Recorded)
      expected.push_back(std::string("\"") + c.Method + " " + c.Path + " HTTP/1.1\" " +
                         std::to_string(c.Status));
  }
  // The authentication service's own answer, passed on by the token middleware.
  host.Auth.AnswerOk(R"({"mensagem":"senha expirada"})", "application/problem+json");
  // Answered 200 but deliberately not added to the expected lines: the request never reached the
  // route.
  EXPECT_EQ(host.Send("GET", "/api/vorn/log", {THostStack::Bearer()}).Status, 200);
  // Closed before the files are read, so that no line is still pending when they are compared.
  host.AccessLog->Close();

  std::vector<std::string> recorded;  // each line's request and status
  for (const auto& file : fs::directory_iterator(folder)) {
    std::ifstream in(file.path());
    // Keeps the text from the first quote up to the last space, dropping what precedes the request
    // and the last field after the status. A line without a quote makes substr throw, which fails
    // the test.
    for (std::string line; std::getline(in, line);)
      recorded.push_back(line.substr(line.find('"'), line.rfind(' ') - line.find('"')));
  }
  // Compares whole lists, so a missing, extra or reordered line fails.
  EXPECT_EQ(recorded, expected);
  fs::remove_all(folder);
}

TEST(HostPipeline, LogListingAndDownload) {
  namespace fs = std::filesystem;
  const fs::path root =
      fs::temp_directory_path() / ("vorn-host-logs-" + std::to_string(::getpid()));
  fs::create_directories(root / "logs");
  // The temporary stream closes at the end of the statement, so the content is on disk before the
  // host reads it.
  std::ofstream(root / "logs" / "access_vorn_2026-03-01.log") << "127.0.0.1 [01/março/2026] ok\n";
  THostStack host(root.string());
  const std::string folder = (root / "logs").string() + "/";

  auto listing = host.Send("GET", "/api/vorn/log", {THostStack::Bearer()});
  EXPECT_EQ(listing.Status, 200);
  // "path" is the folder with its trailing slash, not the full file name. A client joins path and
  // name to get the "file" parameter, as the next request does.
  EXPECT_EQ(Json(listing), boost::json::parse(R"([{"name":"access_vorn_2026-03-01.log","path":")" +
                                              folder + R"("}])"));

  auto file = host.Send("GET", "/api/vorn/log", {THostStack::Bearer()}, "",
                        {{"file", folder + "access_vorn_2026-03-01.log"}});
  EXPECT_EQ(file.Status, 200);
  EXPECT_EQ(BodyText(file), "127.0.0.1 [01/março/2026] ok\n");

  // The path starts with the real log folder, so a mere prefix comparison would accept it. With
  // /tmp as the temporary directory, the three steps up lead from logs through the root folder and
  // /tmp to /, which gives /etc/passwd.
  auto traversal = host.Send("GET", "/api/vorn/log", {THostStack::Bearer()}, "",
                             {{"file", folder + "../../../etc/passwd"}});
  EXPECT_EQ(traversal.Status, 404);
  // The refusal has no body, unlike the router's 404, which says "Not Found".
  EXPECT_TRUE(BodyText(traversal).empty());
  fs::remove_all(root);
}

}  // namespace
}  // namespace vorn::test
