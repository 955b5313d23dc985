#pragma once
// The token confirmation without a socket: records every call the token middleware makes and
// answers as told, failing the way platform::THttpClient::Send does (a status outside 200-299
// raises with the status line, no answer raises with status 0). For one thread at a time.

#include "Http.Client.h"
#include "Middleware.JWT.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorn::test {

// The address the stand-in's middlewares are given.
inline constexpr const char* kAuthUrl = "http://auth.test/api/auth/";

class TConfirmationStandIn {
 public:
  // The confirmation to give JWT(...); it refers to this object.
  TTokenConfirmation Confirmation() {
    return [this](const platform::THttpClientRequest& ACall) { return Answer(ACall); };
  }

  void Confirm() { Reply(204, "No Content", "", ""); }
  void Refuse() { Fail("HTTP/1.1 401 Unauthorized", 401); }
  void AnswerOk(std::string ABody, std::string AContentType) {
    Reply(200, "OK", std::move(ABody), std::move(AContentType));
  }
  void Down() { Fail("Failed to connect to auth.test port 80: Connection refused", 0); }

  const std::vector<platform::THttpClientRequest>& Calls() const { return FCalls; }
  void ClearCalls() { FCalls.clear(); }

 private:
  platform::THttpClientResponse Answer(const platform::THttpClientRequest& ACall) {
    FCalls.push_back(ACall);
    if (FFailure) throw *FFailure;
    return FAnswer;
  }
  void Reply(int AStatus, const std::string& AReason, std::string ABody, std::string AContentType) {
    FFailure.reset();
    FAnswer = {AStatus, "HTTP/1.1 " + std::to_string(AStatus) + " " + AReason,
               std::move(AContentType), std::move(ABody)};
  }
  void Fail(const std::string& AMessage, int AStatus) { FFailure.emplace(AMessage, AStatus); }

  platform::THttpClientResponse FAnswer{204, "HTTP/1.1 204 No Content", "", ""};
  std::optional<platform::EHttpClientError> FFailure;
  std::vector<platform::THttpClientRequest> FCalls;
};

}  // namespace vorn::test
