#include "Host.Startup.h"

namespace vorn {

// The one list of the modules that make up the service, in start-up order (see Host.Startup.h).
TStartupModules ServiceModules() {
  TStartupModules m;
  return m;
}

}  // namespace vorn
