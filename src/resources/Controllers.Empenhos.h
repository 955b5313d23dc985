#pragma once

#include "Http.Router.h"

namespace vorn::Controllers::Empenhos {

// GET /empenhos, /empenhos/:id, /empenhos/:pkemp/liquidacoes/:numliq/itens and .../notas.
void Registry(platform::TRouter& ARouter);

}  // namespace vorn::Controllers::Empenhos
