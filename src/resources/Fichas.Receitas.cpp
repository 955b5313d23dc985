// Revenue accounts of one entity.

#include "Resources.Modules.h"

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

const TResource kResource{"Fichas.Receitas",
                          {&kFichasReceitas},
                          {
                              {.Method = "GET",
                               .Path = "/fichas/receitas/:empresa",
                               .Summary = "Revenue accounts of an entity",
                               .Design = &kFichasReceitas,
                               .Params = {{"empresa", "empresa", TPathConversion::WholeNumber}},
                               .Description = "The revenue accounts (fichas de receita) of the "
                                              "entity (TABEMPRESA code) with their names."},
                          }};

}  // namespace

// The route turns the path's "empresa" into a whole number and gives it to the statement's
// :empresa parameter, so the three names must agree. The inner join on codre leaves out an account
// whose code has no row in rectab, and would repeat one whose code had several. No ordering is
// set, so callers cannot rely on the order of the rows.
const TResource& FichasReceitasResource() {
  // kResource refers to its design by address.
  return kResource;
}

}  // namespace vorn
