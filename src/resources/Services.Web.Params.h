#pragma once
// The parameters the accounting system keeps for the application module. The list takes no
// generic list parameters.

#include "Services.Base.h"

namespace vorn {

class TServiceWebParams : public TServiceBase {
 public:
  explicit TServiceWebParams(IServiceBaseContextPtr AContext);

  static const TDesigns& Designs();

  platform::TQuery& ListAll();
};

}  // namespace vorn
