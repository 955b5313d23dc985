#include "Controllers.Pedidos.h"

#include "Resource.Routes.h"
#include "Services.Pedidos.h"

#include <charconv>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace vorn::Controllers::Pedidos {

namespace {

class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A whole number with an optional sign, nothing around it; anything else, or a number beyond the
// 64-bit range, is a conversion error.
std::int64_t StrToInt64(const std::string& AText) {
  std::string_view digits(AText);
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || digits.front() == '+' || error != std::errc{} ||
      end != digits.data() + digits.size())
    throw EConvertError("'" + AText + "' is not a valid integer value for Int64 type");
  return value;
}

// The order number is read before the service is made, so a malformed one costs no database work.
void GetItens(platform::THttpRequest& ARequest, platform::THttpResponse& AResponse) {
  const std::int64_t pedido = StrToInt64(ARequest.PathParams.at("id"));
  auto service = NewService<TServicePedidos>(ARequest);
  SendList(AResponse, service->GetItens(pedido));
}

}  // namespace

void Registry(platform::TRouter& ARouter) {
  ARouter.Get("/pedidos", ListRoute(&TServicePedidos::GetPedidos))
      .Get("/pedidos/:id/itens", &GetItens);
}

}  // namespace vorn::Controllers::Pedidos
