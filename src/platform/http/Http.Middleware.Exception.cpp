#include "Http.Middleware.Exception.h"

#include <boost/json/object.hpp>

namespace vorn::platform {
namespace {

// {"error": AMessage} with the response's status when it is 400 or more, else 500.
void SendError(THttpResponse& AResponse, const char* AMessage) {
  if (AResponse.Status < 400) AResponse.Status = 500;
  AResponse.SendJson(boost::json::object{{"error", AMessage}});
}

}  // namespace

TMiddleware HandleException() {
  return [](THttpRequest&, THttpResponse& AResponse, const TNext& ANext) {
    try {
      ANext();
    } catch (const EHttpError& e) {
      AResponse.Status = e.Status;
      AResponse.SendJson(e.ToJson());
    } catch (const std::exception& e) {
      SendError(AResponse, e.what());
    } catch (...) {
      SendError(AResponse, "Unknown error");
    }
  };
}

}  // namespace vorn::platform
