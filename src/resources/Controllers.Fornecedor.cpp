/*
 * Serves two routes about a person's CPF. One is answered by Validar, which combines four look-ups
 * of the service into a JSON object; the other goes straight to a list method whose answer is
 * described by three queries.
 */
#include "Controllers.Fornecedor.h"

#include "Resource.Answer.h"
#include "Resource.Routes.h"
#include "Services.Fornecedor.h"

#include <boost/json/object.hpp>

namespace vorn::Controllers::Fornecedor {

void Registry(platform::TRouter& ARouter) {
  using enum platform::TFieldType;
  // The members described here repeat the names and types that Validar sends, so the two have to
  // change together.
  ARouter.Get("/fornecedores/:cpf/validar", &Validar)
      .Describe(JsonAnswer({{"isFornecedor", ftBoolean},
                            {"isSocio", ftBoolean},
                            {"isFuncionario", ftBoolean},
                            {"idSocio", ftInteger}}))
      .Get("/fornecedores/:cpf/empresas", ListRoute(&TServiceFornecedor::GetEmpresas, "cpf"))
      .Describe(ListAnswer(&TServiceFornecedor::GetEmpresas,
                           {"EmpresasSocio", "EmpresasProprias", "EmpresasFuncionario"}));
}

void Validar(platform::THttpRequest& ARequest, platform::THttpResponse& AResponse) {
  // One service object serves all four look-ups of the request.
  auto service = NewService<TServiceFornecedor>(ARequest);
  const std::string& cpf = ARequest.PathParams.at("cpf");
  // The look-ups run in this order; the answer lists them in another.
  const int idSocio = service->GetIdSocio(cpf);
  // No result cuts the sequence short: each look-up runs whatever the earlier ones found.
  const bool isFuncionario = service->EhFuncionario(cpf);
  const bool isSocio = service->EhSocio(cpf);
  const bool isFornecedor = service->EhFornecedor(cpf);
  AResponse.SendJson(boost::json::object{{"isFornecedor", isFornecedor},
                                         {"isSocio", isSocio},
                                         {"isFuncionario", isFuncionario},
                                         {"idSocio", idSocio}});
}

}  // namespace vorn::Controllers::Fornecedor
