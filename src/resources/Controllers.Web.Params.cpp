/*
 * Connects the web parameter route to the service's list method and describes the answer by its
 * query, "qryWebParams".
 */
#include "Controllers.Web.Params.h"

#include "Resource.Answer.h"
#include "Resource.Routes.h"
#include "Services.Web.Params.h"

namespace vorn::Controllers::Web::Params {

void Registry(platform::TRouter& ARouter) {
  ARouter.Get("/web/params", ListRoute(&TServiceWebParams::ListAll))
      .Describe(ListAnswer(&TServiceWebParams::ListAll, {"qryWebParams"}));
}

}  // namespace vorn::Controllers::Web::Params
