// The OpenAPI document as a contract, checked by an independent validator: Prism's validation
// proxy (tests/contract/package.json) stands in front of the real vorn-server serving the demo
// rows, every request below goes through it, and an answer fails when Prism finds it breaks the
// document (its body, content type or headers), when its status is not one its operation declares
// by name, or when it differs from the example the document gives for that request.
//
// Prism runs without --errors: with it, Prism answers a request that breaks the document itself
// (422, or 401 without a token) instead of passing it on, so the service's own error answers could
// not be checked, and an undeclared error status is only a warning to it. Prism reports every
// violation of a request or an answer in its "sl-violations" header, which is read here instead.

#include "AuthStandIn.h"
#include "ChildProcess.h"
#include "FbTestBed.h"
#include "LoopbackClient.h"
#include "ServerProcess.h"
#include "TestClock.h"
#include "TestTokens.h"
#include "Text.h"
#include "TextFile.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace vorn::test {
namespace {

namespace fs = std::filesystem;
namespace json = boost::json;

constexpr int kDemoYear = 2026;  // the year of the demo rows and of the document's examples
constexpr const char* kPrefix = "/api/vorn";

struct TRequest {
  std::string Method;
  std::string Target;
  std::string Body{};            // sent as JSON unless ContentType says otherwise
  std::string Headers = "auth";  // "auth": the test's token; else these header lines as they are
  std::string ContentType = "application/json";
};

// What the proxy answered and what Prism said of it.
struct TChecked {
  TRawAnswer Answer;
  json::array RequestViolations;
};

// The bed, the authentication stand-in, the service and Prism in front of it, for each test.
class Contract : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!FbTestBed::Available()) GTEST_SKIP() << "no Firebird test server configured";
    Env = std::make_unique<TEnvironment>();
    ASSERT_TRUE(Env->Started) << Env->Failure;
  }

  struct TEnvironment {
    std::unique_ptr<FbTestBed> Bed;
    TAuthStandIn Auth;
    std::unique_ptr<TServerProcess> Server;
    std::unique_ptr<TChildProcess> Prism;
    unsigned short PrismPort = 0;
    json::object Document;
    bool Started = false;
    std::string Failure;

    TEnvironment() {
      // Readiness looks at the current year's database: it is there too when that is not 2026.
      std::vector<int> years{kDemoYear};
      if (CurrentYear() != kDemoYear) years.push_back(CurrentYear());
      Bed = std::make_unique<FbTestBed>(years);
      Bed->Exec(kDemoYear, ReadTextFile(fs::path(VORN_SOURCE_DIR) / "db/demo/accounting.sql"));
      Bed->ExecDictionary(ReadTextFile(fs::path(VORN_SOURCE_DIR) / "db/demo/dictionary.sql"));
      Bed->WriteSettings({{"urlBase", Auth.BaseUrl()}, {"urlBaseExterna", Auth.BaseUrl()}});
      const fs::path folder = fs::path(Bed->Folder()) / "contract";
      Server = std::make_unique<TServerProcess>(
          VORN_SERVER_EXECUTABLE, folder / "server",
          std::vector<std::string>{"--setup", Bed->SettingsPath()});
      if (!Server->WaitForStderr("serving on")) {
        Failure = "the service did not start: " + Server->Stderr();
        return;
      }
      const auto served = RawExchange(Server->Port(),
                                      "GET /api/vorn/openapi.json HTTP/1.1\r\nHost: x\r\n"
                                      "Connection: close\r\n\r\n");
      if (!served || served->Status != 200) {
        Failure = "no document";
        return;
      }
      Document = json::parse(served->Body).as_object();
      const fs::path document = folder / "openapi.json";
      std::ofstream(document) << served->Body;
      PrismPort = FreeLoopbackPort();
      Prism = std::make_unique<TChildProcess>(
          std::vector<std::string>{
              std::string(VORN_CONTRACT_TOOLS) + "/prism", "proxy", document.string(),
              "http://127.0.0.1:" + std::to_string(Server->Port()), "--host", "127.0.0.1", "--port",
              std::to_string(PrismPort), "--cors=false"},
          true);
      if (!Prism->WaitForOutput("Prism is listening")) {
        Failure = "Prism did not start (scripts/test installs it into the build tree): " +
                  Prism->Output();
        return;
      }
      Started = true;
    }
  };
  std::unique_ptr<TEnvironment> Env;

  const json::object& Document() const { return Env->Document; }

  // The operation of the document that a request's path matches: literal segments before
  // parameters, as Prism and the router match them.
  std::pair<std::string, const json::object*> OperationOf(const std::string& AMethod,
                                                          const std::string& ATarget) const {
    const std::string path = ATarget.substr(0, ATarget.find('?'));
    const auto segments = [](const std::string& AText) {
      std::vector<std::string> parts;
      std::stringstream stream(AText);
      for (std::string part; std::getline(stream, part, '/');)
        if (!part.empty()) parts.push_back(part);
      return parts;
    };
    const auto wanted = segments(path);
    std::pair<std::string, const json::object*> best{"", nullptr};
    std::size_t bestLiterals = 0;
    for (const auto& [template_, item] : Document().at("paths").as_object()) {
      const auto parts = segments(std::string(template_));
      if (parts.size() != wanted.size()) continue;
      std::size_t literals = 0;
      bool matches = true;
      for (std::size_t i = 0; i < parts.size() && matches; ++i) {
        if (parts[i].front() == '{') continue;
        matches = parts[i] == wanted[i];
        ++literals;
      }
      const auto* operation = item.as_object().if_contains(platform::Lower(AMethod));
      if (matches && operation && (!best.second || literals > bestLiterals)) {
        best = {AMethod + " " + std::string(template_), &operation->as_object()};
        bestLiterals = literals;
      }
    }
    return best;
  }

  // Sends ARequest through Prism and checks what the contract promises of its answer: a status
  // the operation declares by name, no violation Prism found in the answer, and, unless
  // ARequestBreaks, none in the request. Returns the answer.
  TChecked Send(const TRequest& ARequest, int AStatus, bool ARequestBreaks = false) {
    std::string text = ARequest.Method + " " + ARequest.Target + " HTTP/1.1\r\nHost: x\r\n";
    text += ARequest.Headers == "auth"
                ? "Authorization: Bearer " + Token(R"({"user":"contrato"})") + "\r\n"
                : ARequest.Headers;
    if (!ARequest.Body.empty()) text += "Content-Type: " + ARequest.ContentType + "\r\n";
    text += "Content-Length: " + std::to_string(ARequest.Body.size()) +
            "\r\nConnection: close\r\n\r\n" + ARequest.Body;
    const std::string what = ARequest.Method + " " + ARequest.Target;
    TChecked checked;
    const auto answer = RawExchange(Env->PrismPort, text);
    EXPECT_TRUE(answer.has_value()) << what << ": no answer from Prism";
    if (!answer) return checked;
    checked.Answer = *answer;
    EXPECT_EQ(answer->Status, AStatus) << what << ": " << answer->Body;

    const auto [key, operation] = OperationOf(ARequest.Method, ARequest.Target);
    EXPECT_NE(operation, nullptr) << what << ": no operation of the document";
    if (operation) {
      EXPECT_TRUE(operation->at("responses").as_object().contains(std::to_string(answer->Status)))
          << key << " does not declare " << answer->Status;
    }

    const std::string header = answer->Header("sl-violations");
    json::array violations;
    if (!header.empty()) {
      boost::system::error_code ec;
      json::value parsed = json::parse(header, ec);
      EXPECT_FALSE(ec) << what << ": " << header;
      if (!ec) violations = parsed.as_array();
    }
    for (const auto& violation : violations) {
      const bool request = violation.at("location").at(0) == "request";
      if (request)
        checked.RequestViolations.push_back(violation);
      else
        ADD_FAILURE() << what << " answered " << answer->Status
                      << " against the document: " << json::serialize(violation) << "\n"
                      << answer->Body;
    }
    if (ARequestBreaks) {
      EXPECT_FALSE(checked.RequestViolations.empty())
          << what << ": a request that breaks the document, and Prism did not see it";
    } else {
      EXPECT_TRUE(checked.RequestViolations.empty())
          << what << ": " << json::serialize(checked.RequestViolations);
    }
    return checked;
  }

  // The value of the example AName of the answer AStatus of AOperation (JSON).
  const json::value* ExampleValue(const json::object& AOperation, int AStatus,
                                  std::string_view AName) const {
    const json::value* response =
        AOperation.at("responses").as_object().if_contains(std::to_string(AStatus));
    if (!response) return nullptr;
    if (const json::value* ref = response->as_object().if_contains("$ref")) {
      const std::string_view target = ref->as_string();
      response =
          &Document().at("components").at("responses").at(target.substr(target.rfind('/') + 1));
    }
    const json::value* examples = response->as_object().if_contains("content");
    if (examples) examples = examples->as_object().if_contains("application/json");
    if (examples) examples = examples->as_object().if_contains("examples");
    if (examples) examples = examples->as_object().if_contains(AName);
    return examples ? &examples->at("value") : nullptr;
  }

  void ExpectExample(const TChecked& AChecked, const json::object& AOperation, int AStatus,
                     std::string_view AName, const std::string& AWhat) {
    const json::value* example = ExampleValue(AOperation, AStatus, AName);
    ASSERT_NE(example, nullptr) << AWhat << ": no example " << AName << " of " << AStatus;
    boost::system::error_code ec;
    const json::value answer = json::parse(AChecked.Answer.Body, ec);
    EXPECT_EQ(answer, *example) << AWhat << ": " << AChecked.Answer.Body;
  }

  // A request of each operation: its path parameters' examples, the example exercicio, and its
  // first request body example.
  struct TOperationRequest {
    std::string Key;
    const json::object* Operation;
    TRequest Request;
    std::string Path;  // the target without its query
    bool Exercicio = false;
  };
  std::vector<TOperationRequest> EveryOperation() const {
    std::vector<TOperationRequest> requests;
    for (const auto& [path, item] : Document().at("paths").as_object())
      for (const auto& [method, value] : item.as_object()) {
        const json::object& operation = value.as_object();
        std::string target(path);
        bool exercicio = false;
        if (const auto* parameters = operation.if_contains("parameters"))
          for (const auto& parameter : parameters->as_array()) {
            if (const auto* ref = parameter.as_object().if_contains("$ref")) {
              exercicio = exercicio || ref->as_string().ends_with("/exercicio");
              continue;
            }
            if (parameter.at("in") != "path") continue;
            const std::string name(parameter.at("name").as_string());
            const json::value* example = parameter.as_object().if_contains("example");
            EXPECT_NE(example, nullptr) << path << ": no example of " << name;
            if (!example) continue;
            const std::string text = example->is_string() ? std::string(example->as_string())
                                                          : json::serialize(*example);
            target.replace(target.find("{" + name + "}"), name.size() + 2, text);
          }
        TRequest request{platform::Upper(std::string(method)), target};
        if (const auto* body = operation.if_contains("requestBody"))
          request.Body = json::serialize(body->at("content")
                                             .at("application/json")
                                             .at("examples")
                                             .as_object()
                                             .begin()
                                             ->value()
                                             .at("value"));
        if (exercicio) request.Target += "?exercicio=2026";
        requests.push_back(
            {request.Method + " " + std::string(path), &operation, request, target, exercicio});
      }
    return requests;
  }

  static bool NeedsToken(const json::object& AOperation) {
    return !AOperation.contains("security");
  }
};

// Every answer the document shows with the request that gave it is what the service answers to
// that request on the demo rows, in the examples' order (the new authorization is withdrawn by
// the example after it).
TEST_F(Contract, EveryExampleIsTheServicesAnswerOnTheDemoRows) {
  const json::object examples =
      json::parse(ReadTextFile(fs::path(VORN_SOURCE_DIR) / "src/host/Host.OpenAPI.Examples.json"))
          .as_object();
  int replayed = 0;
  for (const auto& [key, entry] : examples.at("operations").as_object()) {
    const std::string method(key.substr(0, key.find(' ')));
    for (const auto& item : entry.at("answers").as_array()) {
      const json::object& example = item.as_object();
      const json::value* target = example.if_contains("request");
      if (!target) continue;
      TRequest request{method, std::string(target->as_string())};
      if (const json::value* body = example.if_contains("body"))
        request.Body = json::serialize(*body);
      const int status = example.at("status").to_number<int>();
      const TChecked checked = Send(request, status);
      ++replayed;
      const auto [operationKey, operation] = OperationOf(method, request.Target);
      ASSERT_NE(operation, nullptr) << key;
      EXPECT_EQ(operationKey, std::string(key));
      if (example.contains("value"))
        ExpectExample(checked, *operation, status, example.at("name").as_string(), key);
    }
  }
  EXPECT_GT(replayed, 15);
}

// The token middleware's answers on every route that needs a token, and its failures while the
// authentication service refuses the token or does not answer: a 500 that says so, never a 401.
TEST_F(Contract, EveryTokenRouteAnswersTheDeclaredRefusalsAndFailures) {
  int routes = 0;
  for (auto& [key, operation, request, path, exercicio] : EveryOperation()) {
    if (!NeedsToken(*operation)) continue;
    ++routes;
    request.Headers = "";
    ExpectExample(Send(request, 401, true), *operation, 401, "answer", key + " without a token");
    // A cookie whose JSON lacks the access key.
    request.Headers = "Cookie: _token=%7B%22outra%22%3A1%7D\r\n";
    Send(request, 400);
    request.Headers = "auth";
    Env->Auth.Refuse();
    ExpectExample(Send(request, 500), *operation, 500, "tokenRefused", key + " refused");
    Env->Auth.Confirm();
  }
  EXPECT_GT(routes, 15);
}

// While the authentication service does not answer, every route that needs a token fails with a
// 500 that says so, and the service is not ready.
TEST_F(Contract, EveryTokenRouteFailsAsDeclaredWhileTheAuthenticationServiceIsDown) {
  Env->Auth.Down();
  for (auto& [key, operation, request, path, exercicio] : EveryOperation())
    if (NeedsToken(*operation))
      ExpectExample(Send(request, 500), *operation, 500, "authenticationUnavailable", key);
  const TChecked notReady = Send({"GET", std::string(kPrefix) + "/ready", "", ""}, 503);
  EXPECT_EQ(json::parse(notReady.Answer.Body), json::parse(R"({"ready": false})"));
}

// What every resource route answers to a missing or wrong fiscal year, a path value that is no
// whole number, and list parameters it cannot use.
TEST_F(Contract, EveryResourceRouteAnswersItsDeclaredFailures) {
  int resources = 0;
  for (auto& [key, operation, request, path, exercicio] : EveryOperation()) {
    if (!exercicio) continue;
    ++resources;
    request.Target = path;
    ExpectExample(Send(request, 500, true), *operation, 500, "noExercicio", key);
    request.Target = path + "?exercicio=abcd";
    Send(request, 500, true);
    request.Target = path + "?exercicio=1999";  // a year without a database
    Send(request, 500);
    // A path value that is no whole number where the document wants one.
    if (const auto* parameters = operation->if_contains("parameters"))
      for (const auto& parameter : parameters->as_array()) {
        const json::object& p = parameter.as_object();
        if (!p.contains("in") || p.at("in") != "path" || p.at("schema").at("type") != "integer")
          continue;
        std::string target = path;
        const std::string value = json::serialize(p.at("example"));
        target.replace(target.find("/" + value), value.size() + 1, "/dez");
        request.Target = target + "?exercicio=2026";
        Send(request, 500, true);
        break;
      }
    const std::string declared = json::serialize(operation->at("parameters"));
    if (declared.find("/fields\"") != std::string::npos) {
      request.Target = path + "?exercicio=2026&fields=1x,eq,1";
      Send(request, 400);
      for (const char* unknown : {"fields=X.NADA,eq,1", "sort=X.NADA,desc", "commands=99,eq,1"}) {
        request.Target = path + "?exercicio=2026&" + unknown;
        Send(request, 500);
      }
    }
  }
  EXPECT_GT(resources, 15);
}

// A client revalidating what it holds: the ETag of a 200 named in If-None-Match is answered 304
// with that tag, on a resource route and a public one; a refused token still gets its 500. (Prism
// asks the service for gzip whatever the client sends, so both come back as the gzip variant.)
TEST_F(Contract, AConditionalGetIsAnsweredNotModifiedAsDeclared) {
  const std::string token = "Authorization: Bearer " + Token(R"({"user":"contrato"})") + "\r\n";
  const struct {
    std::string Target, Headers;
  } cases[] = {
      {std::string(kPrefix) + "/abastecimentos/987.654.321-00?exercicio=2026", token},
      {std::string(kPrefix) + "/openapi.json", ""},
  };
  for (const auto& c : cases) {
    const TChecked first = Send({"GET", c.Target, "", c.Headers}, 200);
    const std::string tag = first.Answer.Header("ETag");
    ASSERT_FALSE(tag.empty()) << c.Target;
    const TChecked again =
        Send({"GET", c.Target, "", c.Headers + "If-None-Match: \"other\", " + tag + "\r\n"}, 304);
    EXPECT_EQ(again.Answer.Header("ETag"), tag) << c.Target;
    EXPECT_EQ(again.Answer.Body, "") << c.Target;
  }
  const std::string target = cases[0].Target;
  const std::string tag = Send({"GET", target, "", token}, 200).Answer.Header("ETag");
  Env->Auth.Refuse();
  Send({"GET", target, "", token + "If-None-Match: " + tag + "\r\n"}, 500);
  Env->Auth.Confirm();
}

// A list and a page as CSV, as their 200 answers declare it, and a route that answers no list
// refusing a request that takes CSV alone.
TEST_F(Contract, ListsAnswerCsvWhenAcceptPrefersItAndOtherRoutesRefuseIt) {
  const std::string auth = "Authorization: Bearer " + Token(R"({"user":"contrato"})") + "\r\n";
  const std::string csv = auth + "Accept: text/csv\r\n";
  const std::string year = "?exercicio=2026";
  const struct {
    std::string Path;
    int Status;
    const char* Header;  // a header the answer carries
  } cases[] = {
      {"/empenhos", 200, "Content-Disposition"},
      {"/abastecimentos/987.654.321-00", 200, "X-Total-Count"},
      {"/empenhos/1", 406, nullptr},
      {"/abastecimentos/motorista/98765432100/validar", 406, nullptr},
  };
  for (const auto& c : cases) {
    const std::string target = std::string(kPrefix) + c.Path + year;
    const TChecked checked = Send({"GET", target, "", csv}, c.Status);
    if (c.Status == 406) {
      const auto [key, operation] = OperationOf("GET", target);
      ASSERT_NE(operation, nullptr) << target;
      ExpectExample(checked, *operation, 406, "answer", key);
      continue;
    }
    EXPECT_EQ(checked.Answer.Header("Content-Type"), "text/csv; charset=utf-8") << target;
    EXPECT_NE(checked.Answer.Header(c.Header), "") << target;
  }
}

// The routes of the host, the answers of the writes that have no example, and the log files.
TEST_F(Contract, HostRoutesAndWritesAnswerAsDeclared) {
  const std::string year = "?exercicio=2026";
  const std::string employees = std::string(kPrefix) + "/funcionarios/autorizados" + year;
  const std::string connection = std::string(kPrefix) + "/test/connection";
  const FbTestBed& bed = *Env->Bed;
  const json::object dictionary{
      {"server", bed.Host()}, {"port", bed.Port()}, {"database", bed.DictionaryFile()}};
  const struct {
    TRequest Request;
    int Status;
    bool RequestBreaks;
  } cases[] = {
      {{"GET", std::string(kPrefix) + "/ping", "", ""}, 200, false},
      {{"GET", std::string(kPrefix) + "/openapi.json", "", ""}, 200, false},
      {{"GET", std::string(kPrefix) + "/ready", "", ""}, 200, false},
      {{"GET", std::string(kPrefix) + "/metrics", "", ""}, 200, false},
      {{"GET", std::string(kPrefix) + "/log"}, 200, false},
      {{"GET", std::string(kPrefix) + "/log?file=/etc/passwd"}, 404, false},
      {{"POST", connection, json::serialize(dictionary)}, 204, false},
      {{"POST", connection,
        json::serialize(json::object{{"server", "outro-servidor.example"},
                                     {"port", 3050},
                                     {"database", "/dados/VORN.FDB"}})},
       403,
       false},
      {{"POST", connection,
        json::serialize(json::object{
            {"server", bed.Host()}, {"port", bed.Port()}, {"database", "/nenhum/NADA.FDB"}})},
       500,
       false},
      {{"POST", connection, "{}"}, 500, true},
      {{"POST", connection, "[1]"}, 500, true},
      {{"POST", employees, R"({"codif": 100, "codif_socio": 101})"}, 500, true},
      {{"POST", employees, "[1]"}, 500, true},
      {{"POST", employees, R"({"codif": 100, "codif_socio": 101, "cpf": {}})"}, 400, true},
      {{"POST", employees, R"({"codif": 100, "codif_socio": 101, "cpf": "1\u0000"})"}, 400, false},
      // Text that is not JSON in a body not declared as JSON, and in one declared as JSON: a
      // media type Prism passes on as text and the service reads as JSON.
      {{"POST", employees, "{", "auth", "text/plain"}, 400, true},
      {{"POST", employees, "{", "auth", "application/json5"}, 400, true},
      {{"POST", connection, "{", "auth", "application/json5"}, 400, true},
  };
  for (const auto& c : cases) Send(c.Request, c.Status, c.RequestBreaks);

  // One log file by the full name the listing gives, as plain text.
  const TChecked listing = Send({"GET", std::string(kPrefix) + "/log"}, 200);
  const json::array files = json::parse(listing.Answer.Body).as_array();
  ASSERT_FALSE(files.empty()) << listing.Answer.Body;
  const std::string file = std::string(files.front().at("path").as_string()) +
                           std::string(files.front().at("name").as_string());
  const TChecked content = Send({"GET", std::string(kPrefix) + "/log?file=" + file}, 200);
  EXPECT_TRUE(content.Answer.Header("Content-Type").starts_with("text/plain"));
}

}  // namespace
}  // namespace vorn::test
