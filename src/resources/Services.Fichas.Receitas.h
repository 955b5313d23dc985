#pragma once
// Revenue accounts of one entity.

#include "Services.Base.h"

#include <string>

namespace vorn {

class TServiceFichasReceitas : public TServiceBase {
 public:
  explicit TServiceFichasReceitas(IServiceBaseContextPtr AContext);

  static const TDesigns& Designs();

  // The entity's code goes to the statement as text; the database converts it.
  platform::TQuery& ListAll(const std::string& AEmpresa);
};

}  // namespace vorn
