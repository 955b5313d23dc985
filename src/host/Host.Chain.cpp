/*
 * Adds the four fixed middlewares first and the two optional ones last, so the exception handler
 * also surrounds the cross-origin and token steps.
 */
#include "Host.Chain.h"

#include "Http.Compression.h"
#include "Http.Middleware.Json.h"

#include <utility>

namespace vorn {

void UseGlobalChain(platform::TRouter& ARouter, TGlobalChain AChain) {
  ARouter.Use(platform::JsonBody("UTF-8"))
      .Use(platform::HandleException())
      .Use(platform::AccessLogger(std::move(AChain.AccessLog)))
      .Use(platform::CompressAnswers());
  if (AChain.Cors) ARouter.Use(std::move(AChain.Cors));
  if (AChain.Jwt) ARouter.Use(std::move(AChain.Jwt));
}

}  // namespace vorn
