/*
 * Runs a resource module's routes against a Firebird bed without a socket. The constructor makes
 * the bed, loads its rows and registers the module behind the global chain; Send then builds a
 * request, passes it to the router and gathers the answer, and ExpectErrors checks tables of cases
 * through it. The connection pools belong to the shared TestSources and outlive a fixture, so
 * their definitions are dropped both before a bed is made and when it goes.
 */
#include "ResourceFixture.h"
#include "TestSources.h"

#include "Db.Connection.h"
#include "Host.Chain.h"
#include "Resources.Modules.h"

#include <boost/json/parse.hpp>
#include <boost/url/parse.hpp>

#include <stdexcept>

namespace vorn::test {
namespace {

// The connection definitions a bed's databases get; made anew for each bed.
void ForgetConnections(int AYear) {
  for (const std::string& name :
       {"VORN_Pooled_" + std::to_string(AYear), std::string("CONTROLE_FLUXO_POOLED")})
    test::TestSources().Pools.Remove(name);
}

}  // namespace

TResourceFixture::TResourceFixture(std::string_view AModule, int AYear, const std::string& ARows)
    : FYear(AYear) {
  // Looked up before anything is made, so an unknown name raises without creating a database.
  const TResource* module = FindResourceModule(AModule);
  if (!module) throw std::invalid_argument("No resource module " + std::string(AModule));
  ForgetConnections(FYear);
  FBed = std::make_unique<FbTestBed>(std::vector<int>{FYear});
  FBed->Exec(FYear, ARows);
  FRouter.SetPrefix("/api/vorn");
  UseGlobalChain(FRouter, {});
  RegisterResource(FRouter, *module, TestSources());
}

TResourceFixture::~TResourceFixture() {
  // Members are destroyed after this body, so the definitions go while the bed's databases still
  // exist.
  ForgetConnections(FYear);
}

TAnswer TResourceFixture::Send(std::string_view AMethod, std::string_view ATarget,
                               std::string ABody, platform::THeaderList AHeaders) const {
  // The request as the server fills it from the target.
  const auto url = boost::urls::parse_uri_reference(ATarget);
  if (!url) throw std::invalid_argument("Not a request target: " + std::string(ATarget));
  platform::THttpRequest request;
  request.Method = std::string(AMethod);
  // The path is decoded and the raw query is not: "/a%20b?x=1%2B1" gives Path "/a b", RawQuery
  // "x=1%2B1" and the parameter x as "1+1".
  request.Path = url->path();
  request.RawQuery = std::string(url->encoded_query());
  request.Version = "HTTP/1.1";
  for (auto param : url->params())
    request.QueryParams.emplace_back(std::move(param.key), std::move(param.value));
  request.Headers = std::move(AHeaders);
  // A Content-Type given by the test wins, and a request without a body gets none.
  if (!ABody.empty() && !request.HasHeader("Content-Type"))
    request.Headers.emplace_back("Content-Type", "application/json");
  request.Body = std::move(ABody);

  platform::THttpResponse response = FRouter.Handle(request);
  // A long list's body as the transport would send it: the first piece, then the rest.
  if (response.BodyStream)
    while (response.BodyStream->Fill(response.Body)) {
    }
  TAnswer answer{response.Status, response.ContentType, response.Body, nullptr};
  // With an error code, parse does not throw on a body that is no JSON, such as a file or an empty
  // answer.
  boost::system::error_code ec;
  answer.Json = boost::json::parse(answer.Body, ec);
  if (ec) answer.Json = nullptr;
  return answer;
}

void TResourceFixture::ExpectErrors(const std::vector<TErrorCase>& ACases) const {
  for (const auto& c : ACases) {
    const TAnswer answer = Get(c.Target);
    EXPECT_EQ(answer.Status, c.Status) << c.Target << ": " << answer.Body;
    // as_object would throw on another kind of value, so the failure is recorded and the next case
    // still runs.
    if (!answer.Json.is_object()) {
      ADD_FAILURE() << c.Target << " answered no JSON object: " << answer.Body;
      continue;
    }
    if (!c.Error.empty()) {
      const auto* error = answer.Json.as_object().if_contains("error");
      EXPECT_TRUE(error && *error == c.Error.c_str()) << c.Target << ": " << answer.Body;
    }
  }
}

std::vector<TErrorCase> ConnectionErrorCases(const std::string& APath) {
  // The year is echoed as the text received, so "20a4" gets the same message as a year without a
  // database. The bed must therefore not hold 2031.
  const std::string unknown =
      "Erro ao se conectar com o banco de dados do VORN. Não existem dados para o exercício de ";
  return {
      {APath, 500, "Informe o exercício para se conectar no banco de dados!"},
      {APath + "?exercicio=2031", 500, unknown + "2031"},
      {APath + "?exercicio=20a4", 500, unknown + "20a4"},
  };
}

}  // namespace vorn::test
