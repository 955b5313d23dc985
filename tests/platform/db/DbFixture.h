#pragma once
// A test bed with one accounting database and a connection of the test's own to it.

#include "Db.Connection.h"
#include "Db.Query.h"
#include "FbTestBed.h"

#include <gtest/gtest.h>

#include <memory>

namespace vorn::platform {

class DbTest : public ::testing::Test {
 protected:
  static constexpr int kYear = 2024;

  void SetUp() override {
    if (!test::FbTestBed::Available()) GTEST_SKIP() << "no Firebird test server configured";
    Bed = std::make_unique<test::FbTestBed>(std::vector<int>{kYear});
    Connection.Params(Bed->AccountingParams(kYear));
  }

  // Opens ALines on the test's connection.
  std::unique_ptr<TQuery> OpenQuery(std::vector<std::string> ALines) {
    auto query = std::make_unique<TQuery>();
    query->Connection(&Connection).SQL(std::move(ALines));
    query->Open();
    return query;
  }

  std::unique_ptr<test::FbTestBed> Bed;
  TDbConnection Connection;
};

}  // namespace vorn::platform
