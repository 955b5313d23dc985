#pragma once

#include "Http.Router.h"

namespace vorn::Controllers::Funcionarios::Autorizados {

// GET and POST /funcionarios/autorizados, DELETE
// /funcionarios/autorizados/:codif/:codif_socio/:cpf.
void Registry(platform::TRouter& ARouter);

}  // namespace vorn::Controllers::Funcionarios::Autorizados
