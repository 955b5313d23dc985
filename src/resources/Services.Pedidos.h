#pragma once
// Purchase orders of the fiscal year, narrowed by the generic list parameters, and the items of
// one order.

#include "Services.Base.h"

#include <cstdint>

namespace vorn {

class TServicePedidos : public TServiceBase {
 public:
  explicit TServicePedidos(IServiceBaseContextPtr AContext);

  // The designed queries: the order list, then the items of one order.
  static const TDesigns& Designs();

  platform::TQuery& GetPedidos(const TQueryParams& AParams);
  platform::TQuery& GetItens(std::int64_t APedido);
};

}  // namespace vorn
