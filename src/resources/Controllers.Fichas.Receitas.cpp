/*
 * Connects the revenue account route to the service's list method and describes the answer by its
 * query.
 */
#include "Controllers.Fichas.Receitas.h"

#include "Resource.Answer.h"
#include "Resource.Routes.h"
#include "Services.Fichas.Receitas.h"

namespace vorn::Controllers::Fichas::Receitas {

void Registry(platform::TRouter& ARouter) {
  // "empresa" has to match the path's ":empresa".
  ARouter.Get("/fichas/receitas/:empresa", ListRoute(&TServiceFichasReceitas::ListAll, "empresa"))
      .Describe(ListAnswer(&TServiceFichasReceitas::ListAll, {"qryFichasReceitas"}));
}

}  // namespace vorn::Controllers::Fichas::Receitas
