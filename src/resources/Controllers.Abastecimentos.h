#pragma once

#include "Http.Router.h"

namespace vorn::Controllers::Abastecimentos {

// GET /abastecimentos/motorista/:cpf/validar and /abastecimentos/:cpf.
void Registry(platform::TRouter& ARouter);

}  // namespace vorn::Controllers::Abastecimentos
