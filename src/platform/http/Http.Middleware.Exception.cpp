/*
 * Runs the rest of the chain inside a catch-all, so whatever it throws becomes an answer here.
 */
#include "Http.Middleware.Exception.h"

namespace vorn::platform {

TMiddleware HandleException() {
  return [](THttpRequest&, THttpResponse& AResponse, const TNext& ANext) {
    try {
      ANext();
    } catch (...) {
      AnswerError(AResponse, std::current_exception(), TErrorStage::Middleware);
    }
  };
}

}  // namespace vorn::platform
