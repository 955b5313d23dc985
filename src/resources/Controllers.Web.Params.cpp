#include "Controllers.Web.Params.h"

#include "Resource.Routes.h"
#include "Services.Web.Params.h"

namespace vorn::Controllers::Web::Params {

void Registry(platform::TRouter& ARouter) {
  ARouter.Get("/web/params", ListRoute(&TServiceWebParams::ListAll));
}

}  // namespace vorn::Controllers::Web::Params
