#pragma once
// Sends a non-empty message envelope as the 400 answer of the current request.

#include "Http.Types.h"
#include "Server.Response.h"

#include <memory>

namespace vorn {

class IResponseHandler {
 public:
  virtual ~IResponseHandler() = default;
  // With messages: status 400, content type "application/json", body a copy of the messages.
  // Returns whether there were messages.
  virtual bool SendMessages(const IResponse& AResponse) = 0;
  // The negation of SendMessages.
  virtual bool IsValid(const IResponse& AResponse) = 0;
};

class TResponseHandler final : public IResponseHandler {
 public:
  static std::shared_ptr<IResponseHandler> New(platform::THttpResponse& AResponse);
  explicit TResponseHandler(platform::THttpResponse& AResponse) : FResponse(AResponse) {}

  bool SendMessages(const IResponse& AResponse) override;
  bool IsValid(const IResponse& AResponse) override { return !SendMessages(AResponse); }

 private:
  platform::THttpResponse& FResponse;
};

}  // namespace vorn
