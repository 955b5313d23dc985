#pragma once

#include "Http.Router.h"

namespace vorn::Controllers::Contas::Corrente {

// GET /contas/correntes/:empresa.
void Registry(platform::TRouter& ARouter);

}  // namespace vorn::Controllers::Contas::Corrente
