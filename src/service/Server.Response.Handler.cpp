/*
 * Answers a request with the messages of an envelope and leaves the response untouched when there
 * are none.
 */
#include "Server.Response.Handler.h"

namespace vorn {

std::shared_ptr<IResponseHandler> TResponseHandler::New(platform::THttpResponse& AResponse) {
  return std::make_shared<TResponseHandler>(AResponse);
}

bool TResponseHandler::SendMessages(const IResponse& AResponse) {
  if (!AResponse.HasMessages()) return false;
  FResponse.Status = 400;
  // Messages() cannot be null here, since HasMessages has just found at least one.
  FResponse.SendJson(boost::json::value(*AResponse.Messages()));
  FResponse.ContentType = "application/json";
  return true;
}

}  // namespace vorn
