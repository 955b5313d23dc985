#pragma once

#include "Http.Router.h"

namespace vorn::Controllers::Contratos {

// GET /contratos and /contratos/itens.
void Registry(platform::TRouter& ARouter);

}  // namespace vorn::Controllers::Contratos
