#pragma once
// A test bed with one accounting database and a connection of the test's own to it.

#include "Db.Connection.h"
#include "Db.Query.h"
#include "FbTestBed.h"

#include <gtest/gtest.h>

#include <memory>

namespace vorn::test {

class DbTest : public ::testing::Test {
 protected:
  static constexpr int kYear = 2024;

  void SetUp() override {
    if (!FbTestBed::Available()) GTEST_SKIP() << "no Firebird test server configured";
    Bed = std::make_unique<FbTestBed>(std::vector<int>{kYear});
    Connection.Params(Bed->AccountingParams(kYear));
  }

  // Opens ALines on the test's connection.
  std::unique_ptr<platform::TQuery> OpenQuery(std::vector<std::string> ALines) {
    auto query = std::make_unique<platform::TQuery>();
    query->Connection(&Connection).SQL(std::move(ALines));
    query->Open();
    return query;
  }

  std::unique_ptr<FbTestBed> Bed;
  platform::TDbConnection Connection;
};

}  // namespace vorn::test
