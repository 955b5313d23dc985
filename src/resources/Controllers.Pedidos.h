#pragma once

#include "Http.Router.h"

namespace vorn::Controllers::Pedidos {

// GET /pedidos and /pedidos/:id/itens.
void Registry(platform::TRouter& ARouter);

}  // namespace vorn::Controllers::Pedidos
