#pragma once
// A resource's routes over a Firebird test bed, driven through the router's transport-free entry
// point behind the middlewares that shape every resource answer (JSON body, exception middleware
// with the services' error statuses). A resource test is its rows and tables of cases:
//   struct TEmpenhosBed {
//     static constexpr const char* kModule = "Empenhos";  // name in ResourceModules()
//     static constexpr int kYear = 2041;
//     static constexpr const char* kRows = "insert into DESPES ...;";
//   };
//   class EmpenhosRoutes : public ResourceTest<TEmpenhosBed> {};
//   TEST_F(EmpenhosRoutes, ...) { EXPECT_EQ(Get("/api/vorn/empenhos?exercicio=2041").Status, 200);
//   }

#include "FbTestBed.h"
#include "Http.Router.h"

#include <gtest/gtest.h>
#include <boost/json/value.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::test {

struct TAnswer {
  int Status = 0;
  std::string ContentType;
  std::string Body;
  boost::json::value Json;  // null when the body is no JSON
};

// An error answer expected of a target: its status and a JSON object {"error": ...}.
struct TErrorCase {
  std::string Target;
  int Status = 0;
  std::string Error;  // empty: any message
};

class TResourceFixture {
 public:
  // A bed with the accounting database of AYear holding ARows (statements separated by ";"), and
  // a router with the routes of the resource module AModule under "/api/vorn".
  TResourceFixture(std::string_view AModule, int AYear, const std::string& ARows);
  ~TResourceFixture();
  TResourceFixture(const TResourceFixture&) = delete;
  TResourceFixture& operator=(const TResourceFixture&) = delete;

  FbTestBed& Bed() { return *FBed; }
  int Year() const { return FYear; }
  // The routes behind the global chain, for a test that serves them over a socket.
  const platform::TRouter& Router() const { return FRouter; }

  // ATarget: path and query as a client sends them, e.g. "/api/vorn/empenhos?exercicio=2041".
  TAnswer Send(std::string_view AMethod, std::string_view ATarget, std::string ABody = "",
               platform::THeaderList AHeaders = {}) const;
  TAnswer Get(std::string_view ATarget) const { return Send("GET", ATarget); }

  // Checks that each target answers its error.
  void ExpectErrors(const std::vector<TErrorCase>& ACases) const;

 private:
  int FYear;
  std::unique_ptr<FbTestBed> FBed;
  platform::TRouter FRouter;
};

// The errors of the connection step that every resource route answers, for APath (no query).
std::vector<TErrorCase> ConnectionErrorCases(const std::string& APath);

// One fixture per suite, made when a Firebird test server is configured; every test skips
// otherwise. TResource gives kModule, kYear and kRows.
template <class TResource>
class ResourceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (FbTestBed::Available())
      Fixture = std::make_unique<TResourceFixture>(TResource::kModule, TResource::kYear,
                                                   TResource::kRows);
  }
  static void TearDownTestSuite() { Fixture.reset(); }
  void SetUp() override {
    if (!Fixture) GTEST_SKIP() << "no Firebird test server";
  }

  static TAnswer Get(std::string_view ATarget) { return Fixture->Get(ATarget); }
  static FbTestBed& Bed() { return Fixture->Bed(); }

  static inline std::unique_ptr<TResourceFixture> Fixture;
};

}  // namespace vorn::test
