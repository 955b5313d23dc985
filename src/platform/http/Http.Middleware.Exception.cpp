#include "Http.Middleware.Exception.h"

#include <boost/json/object.hpp>

namespace vorn::platform {
namespace {

void SendError(THttpResponse& AResponse, const char* AMessage, int AStatus = 0) {
  if (AStatus >= 400)
    AResponse.Status = AStatus;
  else if (AResponse.Status < 400)
    AResponse.Status = 500;
  AResponse.SendJson(boost::json::object{{"error", AMessage}});
}

}  // namespace

TMiddleware HandleException(TErrorStatus AStatusOf) {
  return [AStatusOf = std::move(AStatusOf)](THttpRequest&, THttpResponse& AResponse,
                                            const TNext& ANext) {
    try {
      ANext();
    } catch (const EHttpError& e) {
      AResponse.Status = e.Status;
      AResponse.SendJson(e.ToJson());
    } catch (const std::exception& e) {
      SendError(AResponse, e.what(), AStatusOf ? AStatusOf(e) : 0);
    } catch (...) {
      SendError(AResponse, "Unknown error");
    }
  };
}

}  // namespace vorn::platform
