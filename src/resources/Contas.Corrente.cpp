// Bank accounts of one entity: those whose ledger account starts with 3111 or 3112.

#include "Resources.Modules.h"

namespace vorn {

using enum platform::TFieldType;

namespace {

// clang-format off
const TQueryDesign kContasCorrentes{
    "qryContasCorrentes",
    {
        "select D.BANCO, D.CONTA, D.RECUR, D.BALCO, D.TIPO",
        "from DESCON D",
        "where D.EMPRESA = :empresa and",
        "      (D.BALCO starting 3111 or D.BALCO starting 3112)   ",
    },
    {
        {"BANCO", ftString, 3, "BANCO"},
        {"CONTA", ftString, 12, "CONTA"},
        {"RECUR", ftString, 16, "RECUR"},
        {"BALCO", ftString, 6, "BALCO"},
        {"TIPO", ftString, 2, "TIPO"},
    }};
// clang-format on

const TResource kResource{"Contas.Corrente",
                          {&kContasCorrentes},
                          {
                              {.Method = "GET",
                               .Path = "/contas/correntes/:empresa",
                               .Summary = "Bank accounts of an entity",
                               .Design = &kContasCorrentes,
                               .Params = {{"empresa", "empresa", TPathConversion::WholeNumber}},
                               .Description = "The bank accounts of the entity (TABEMPRESA code) "
                                              "whose ledger account starts with 3111 or 3112."},
                          }};

}  // namespace

// The design is held by address, so kContasCorrentes has to stay a namespace-scope object that
// lives as long as kResource. The name "empresa" links the path part to the statement's :empresa
// parameter; renaming one means renaming the others. BALCO is text matched by its beginning, so
// "311205" is listed and "311305" is not.
const TResource& ContasCorrentesResource() {
  // A reference to the one constant object, not a copy made for each caller.
  return kResource;
}

}  // namespace vorn
