#pragma once

#include "Http.Router.h"

namespace vorn::Controllers::Web::Params {

// GET /web/params.
void Registry(platform::TRouter& ARouter);

}  // namespace vorn::Controllers::Web::Params
