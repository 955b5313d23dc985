#pragma once
// A test bed with one accounting database and a connection of the test's own to it.

#include "Db.Connection.h"
#include "Db.Cursor.h"
#include "FbTestBed.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

namespace vorn::test {

// The rows of AText with ABindings on AConnection, positioned on the first one.
inline platform::TCursor OpenCursor(platform::TDbConnection& AConnection, std::string AText,
                                    platform::TBindings ABindings = {}) {
  return platform::TCursor(AConnection, {"", {std::move(AText), std::move(ABindings)}, {}, {}});
}

// The big integer in the first column of AText's first row (a count, an id).
inline std::int64_t BigintOf(platform::TDbConnection& AConnection, std::string AText) {
  return std::get<std::int64_t>(OpenCursor(AConnection, std::move(AText)).Value(0));
}

class DbTest : public ::testing::Test {
 protected:
  static constexpr int kYear = 2024;

  void SetUp() override {
    if (!FbTestBed::Available()) GTEST_SKIP() << "no Firebird test server configured";
    Bed = std::make_unique<FbTestBed>(std::vector<int>{kYear});
    Connection.Params(Bed->AccountingParams(kYear));
  }

  // Opens AText on the test's connection.
  platform::TCursor Open(std::string AText, platform::TBindings ABindings = {}) {
    return OpenCursor(Connection, std::move(AText), std::move(ABindings));
  }

  std::unique_ptr<FbTestBed> Bed;
  platform::TDbConnection Connection;
};

}  // namespace vorn::test
