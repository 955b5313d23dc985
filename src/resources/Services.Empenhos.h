#pragma once
// Budget commitments: the list, one commitment with its liquidations, payments and unpaid
// instalments, and the items and invoices of one liquidation.

#include "Services.Base.h"

namespace vorn {

class TServiceEmpenhos : public TServiceBase {
 public:
  explicit TServiceEmpenhos(IServiceBaseContextPtr AContext);

  // The designed queries, the list first.
  static const TDesigns& Designs();

  platform::TQuery& GetEmpenhos(const TQueryParams& AParams);
  platform::TQuery& GetById(const std::string& AId);
  platform::TQuery& GetItensLiquidacao(const std::string& AEmpenho, const std::string& ANumero);
  platform::TQuery& GetNotasLiquidacao(const std::string& AEmpenho, const std::string& ANumero);
};

}  // namespace vorn
