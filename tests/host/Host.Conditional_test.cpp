// Conditional GETs through the pipeline as start-up assembles it: the token check comes first, so
// only a request it lets through learns that the answer it holds is still current.
#include "HostStack.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vorn::test {
namespace {

TEST(HostConditional, ARefusedTokenNeverGetsNotModified) {
  THostStack host;
  const std::string tag = host.Send("GET", "/api/vorn/log", {THostStack::Bearer()}).Header("ETag");
  ASSERT_FALSE(tag.empty());
  const struct {
    const char* Name;
    std::function<void(TConfirmationStandIn&)> Auth;
    platform::THeaderList Headers;
    int Status;
  } cases[] = {
      {"confirmed",
       &TConfirmationStandIn::Confirm,
       {THostStack::Bearer(), {"If-None-Match", tag}},
       304},
      {"no token", &TConfirmationStandIn::Confirm, {{"If-None-Match", tag}}, 401},
      {"no token, any tag", &TConfirmationStandIn::Confirm, {{"If-None-Match", "*"}}, 401},
      {"refused",
       &TConfirmationStandIn::Refuse,
       {THostStack::Bearer(), {"If-None-Match", tag}},
       500},
      {"authentication down",
       &TConfirmationStandIn::Down,
       {THostStack::Bearer(), {"If-None-Match", "*"}},
       500},
      // the authentication service's own answer, passed on: not the route's to revalidate
      {"answered by the authentication service",
       [](TConfirmationStandIn& AAuth) { AAuth.AnswerOk("{}", "application/json"); },
       {THostStack::Bearer(), {"If-None-Match", "*"}},
       200},
  };
  for (const auto& c : cases) {
    c.Auth(host.Auth);
    const auto answer = host.Send("GET", "/api/vorn/log", c.Headers);
    EXPECT_EQ(answer.Status, c.Status) << c.Name;
    EXPECT_EQ(answer.Header("ETag"), c.Status == 304 ? tag : "") << c.Name;
  }
}

}  // namespace
}  // namespace vorn::test
