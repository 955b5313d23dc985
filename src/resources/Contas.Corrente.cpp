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
                               .Design = &kContasCorrentes,
                               .Params = {{"empresa", "empresa", TPathConversion::WholeNumber}}},
                          }};

}  // namespace

const TResource& ContasCorrentesResource() {
  return kResource;
}

}  // namespace vorn
