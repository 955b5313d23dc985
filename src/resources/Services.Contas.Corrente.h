#pragma once
// Bank accounts of one entity: those whose ledger account starts with 3111 or 3112.

#include "Services.Base.h"

#include <string>

namespace vorn {

class TServiceContasCorrentes : public TServiceBase {
 public:
  explicit TServiceContasCorrentes(IServiceBaseContextPtr AContext);

  static const TDesigns& Designs();

  // The entity's code goes to the statement as text and the database converts it; a number that
  // is not whole is refused first, since the database would round it to another entity.
  platform::TQuery& ListAll(const std::string& AEmpresa);
};

}  // namespace vorn
