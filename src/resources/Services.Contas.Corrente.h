#pragma once
// Bank accounts of one entity: those whose ledger account starts with 3111 or 3112.

#include "Services.Base.h"

#include <string>

namespace vorn {

class TServiceContasCorrentes : public TServiceBase {
 public:
  explicit TServiceContasCorrentes(IServiceBaseContextPtr AContext);

  static const TDesigns& Designs();

  // The entity's code goes to the statement as text; the database converts it.
  platform::TQuery& ListAll(const std::string& AEmpresa);
};

}  // namespace vorn
