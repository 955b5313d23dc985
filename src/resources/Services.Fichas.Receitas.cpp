/*
 * Runs one designed join that lists an entity's revenue accounts with the names found through
 * codre; the inner join leaves out an account whose codre has no row in rectab.
 */
#include "Services.Fichas.Receitas.h"

#include "Resources.Conversion.h"

namespace vorn {

using enum platform::TFieldType;

namespace {

// clang-format off
const TQueryDesign kFichasReceitas{
    "qryFichasReceitas",
    {
        "select r.ficha, r.codre, t.nomre, t.nomrec",
        "  from recdis r",
        " inner join rectab t on t.codre = r.codre",
        " where r.empresa = :empresa  ",
    },
    {
        {"FICHA", ftInteger, 0, "FICHA"},
        {"CODRE", ftString, 25, "CODRE"},
        {"NOMRE", ftString, 60, "NOMRE"},
        {"NOMREC", ftString, 250, "NOMREC"},
    }};
// clang-format on

}  // namespace

const TDesigns& TServiceFichasReceitas::Designs() {
  static const TDesigns designs{&kFichasReceitas};
  return designs;
}

TServiceFichasReceitas::TServiceFichasReceitas(IServiceBaseContextPtr AContext)
    : TServiceBase(std::move(AContext), Designs()) {}

platform::TQuery& TServiceFichasReceitas::ListAll(const std::string& AEmpresa) {
  // Has to stay ahead of Open: the text is bound unchanged there, and nothing in this method looks
  // at it again.
  RefuseFraction(AEmpresa, "Integer");
  return Open(kFichasReceitas, {{"empresa", AEmpresa}});
}

}  // namespace vorn
