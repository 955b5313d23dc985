#pragma once
// Contracts of the fiscal year with their supplier, amounts and term, and the items of contracts;
// both lists are narrowed only by the generic list parameters.

#include "Services.Base.h"

namespace vorn {

class TServiceContratos : public TServiceBase {
 public:
  explicit TServiceContratos(IServiceBaseContextPtr AContext);

  // The designed queries: the contract list, then the items.
  static const TDesigns& Designs();

  platform::TQuery& GetContratos(const TQueryParams& AParams);
  platform::TQuery& GetItens(const TQueryParams& AParams);
};

}  // namespace vorn
