// The token confirmation's settings: the cache's seconds as a number or its text, absent or null
// for the default 0, and anything else refused with the key named.
#include "Settings.Auth.h"
#include "Settings.File.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace vorn {
namespace {

TEST(AuthSettings, CacheSecondsAreAWholeNumberFromZeroToADay) {
  const struct TCase {
    const char* Settings;
    long Seconds;  // -1: refused
  } cases[] = {
      {R"({})", 0},
      {R"({"segundosCacheToken": null})", 0},
      {R"({"segundosCacheToken": 0})", 0},
      {R"({"segundosCacheToken": 30})", 30},
      {R"({"segundosCacheToken": "30"})", 30},
      {R"({"segundosCacheToken": 86400})", 86400},
      {R"({"segundosCacheToken": 86401})", -1},
      {R"({"segundosCacheToken": -1})", -1},
      {R"({"segundosCacheToken": 1.5})", -1},
      {R"({"segundosCacheToken": "30s"})", -1},
      {R"({"segundosCacheToken": " 30"})", -1},
      {R"({"segundosCacheToken": ""})", -1},
      {R"({"segundosCacheToken": true})", -1},
      {R"({"segundosCacheToken": 99999999999999999999})", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Settings);
    const auto settings = TSettings::Parse(c.Settings, "setup.json");
    if (c.Seconds >= 0) {
      EXPECT_EQ(TAuthSettings::From(settings).CacheSeconds.count(), c.Seconds);
      continue;
    }
    try {
      TAuthSettings::From(settings);
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("\"segundosCacheToken\""), std::string::npos)
          << e.what();
    }
  }
}

}  // namespace
}  // namespace vorn
