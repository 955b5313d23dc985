#pragma once
// Revenue accounts of one entity.

#include "Services.Base.h"

#include <string>

namespace vorn {

class TServiceFichasReceitas : public TServiceBase {
 public:
  explicit TServiceFichasReceitas(IServiceBaseContextPtr AContext);

  static const TDesigns& Designs();

  // The entity's code goes to the statement as text and the database converts it; a number that
  // is not whole is refused first, since the database would round it to another entity.
  platform::TQuery& ListAll(const std::string& AEmpresa);
};

}  // namespace vorn
