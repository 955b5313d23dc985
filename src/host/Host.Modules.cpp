#include "Host.Startup.h"

#include "Controllers.Empenhos.h"
#include "FireDAC.Configuration.Drivers.Link.h"

namespace vorn {

// The one list of the modules that make up the service, in start-up order (see Host.Startup.h).
TStartupModules ServiceModules() {
  TStartupModules m;
  m.Controllers.push_back(&Controllers::Empenhos::Registry);
  m.DriverConfiguration = [] { return std::make_shared<TDriverLinkConfiguration>(); };
  return m;
}

}  // namespace vorn
