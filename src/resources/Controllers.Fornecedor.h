#pragma once

#include "Http.Router.h"

namespace vorn::Controllers::Fornecedor {

// GET /fornecedores/:cpf/validar and /fornecedores/:cpf/empresas.
void Registry(platform::TRouter& ARouter);

// {"isFornecedor", "isSocio", "isFuncionario", "idSocio"} of the CPF of the path.
void Validar(platform::THttpRequest& ARequest, platform::THttpResponse& AResponse);

}  // namespace vorn::Controllers::Fornecedor
