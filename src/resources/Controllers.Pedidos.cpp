#include "Controllers.Pedidos.h"

#include "Resource.Answer.h"
#include "Resource.Routes.h"
#include "Resources.Conversion.h"
#include "Services.Pedidos.h"

#include <cstdint>

namespace vorn::Controllers::Pedidos {

namespace {

// The order number is read before the service is made, so a malformed one costs no database work.
void GetItens(platform::THttpRequest& ARequest, platform::THttpResponse& AResponse) {
  const std::int64_t pedido = StrToInt64(ARequest.PathParams.at("id"));
  auto service = NewService<TServicePedidos>(ARequest);
  SendList(AResponse, service->GetItens(pedido));
}

}  // namespace

void Registry(platform::TRouter& ARouter) {
  ARouter.Get("/pedidos", ListRoute(&TServicePedidos::GetPedidos))
      .Describe(ListAnswer(&TServicePedidos::GetPedidos, {"qryPedidos"}))
      .Get("/pedidos/:id/itens", &GetItens)
      .Describe(ListAnswer<TServicePedidos>({"qryItens"}));
}

}  // namespace vorn::Controllers::Pedidos
