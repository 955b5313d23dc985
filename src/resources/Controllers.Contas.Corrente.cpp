#include "Controllers.Contas.Corrente.h"

#include "Resource.Routes.h"
#include "Services.Contas.Corrente.h"

namespace vorn::Controllers::Contas::Corrente {

void Registry(platform::TRouter& ARouter) {
  ARouter.Get("/contas/correntes/:empresa",
              ListRoute(&TServiceContasCorrentes::ListAll, "empresa"));
}

}  // namespace vorn::Controllers::Contas::Corrente
