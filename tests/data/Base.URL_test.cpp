/*
 * Writes small settings files and checks the service addresses built from them. Each case goes
 * through the same path: the temporary file is written, read through the shared test sources, and
 * handed to the URL builders for an internal or external base. A second test makes the file
 * unreadable, then removes it, and expects the error to reach the caller.
 */
#include "Base.URL.h"
#include "TempSettings.h"
#include "TestSources.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vorn::test {
namespace {

TEST(BaseURL, ServiceAddressesFromTheBaseSettings) {
  struct TCase {
    const char* Settings;
    const char* AuthInterno;
    const char* AuthExterno;
    const char* FluxoInterno;
  } cases[] = {
      {R"({"urlBase": "http://10.0.0.5:8080/quorvale", "urlBaseExterna": "https://x.br/q/"})",
       "http://10.0.0.5:8080/quorvale/api/auth/", "https://x.br/q/api/auth/",
       "http://10.0.0.5:8080/quorvale/api/fluxo/"},
      {R"({"urlBase": "http://10.0.0.5:8080/quorvale/"})",
       "http://10.0.0.5:8080/quorvale/api/auth/", "/api/auth/",
       "http://10.0.0.5:8080/quorvale/api/fluxo/"},
      {R"({"urlBaseExterna": "https://x.br/q"})", "/api/auth/", "https://x.br/q/api/auth/",
       "/api/fluxo/"},
      {R"({"urlBase": null})", "/api/auth/", "/api/auth/", "/api/fluxo/"},
  };
  TTempSettings settings;
  // Bases with and without a closing slash must give one slash before "api", and an absent or null
  // base leaves the bare path "/api/auth/".
  for (const auto& c : cases) {
    settings.Write(c.Settings);
    const auto s = TestSources().ReadSettings();
    EXPECT_EQ(AuthUrl(*s, TServiceBase::Interna), c.AuthInterno) << c.Settings;
    EXPECT_EQ(AuthUrl(*s, TServiceBase::Externa), c.AuthExterno) << c.Settings;
    EXPECT_EQ(FluxoUrl(*s, TServiceBase::Interna), c.FluxoInterno) << c.Settings;
  }
}

TEST(BaseURL, MissingOrBrokenSettingsFileReachesTheCaller) {
  TTempSettings settings("{not json");
  // Unlike an absent key, text that is not JSON must raise an error instead of yielding a bare
  // path.
  EXPECT_THROW(AuthUrl(*TestSources().ReadSettings(), TServiceBase::Interna), std::runtime_error);
  settings.Remove();
  try {
    AuthUrl(*TestSources().ReadSettings(), TServiceBase::Interna);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), settings.Path().string() + " not found");
  }
}

}  // namespace
}  // namespace vorn::test
