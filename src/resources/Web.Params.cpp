// The parameters the accounting system keeps for the application module. The list takes no
// generic list parameters.

#include "Resources.Modules.h"

namespace vorn {

using enum platform::TFieldType;

namespace {

// clang-format off
const TQueryDesign kWebParams{
    "qryWebParams",
    {
        "select PARAMETRO, VALOR",
        "from CONFIG_VORN",
        "where MODULO = 'APLICATIVO'",
    },
    {
        {"PARAMETRO", ftString, 15, "PARAMETRO"},
        {"VALOR", ftString, 255, "VALOR"},
    }};
// clang-format on

const TResource kResource{"Web.Params",
                          {&kWebParams},
                          {
                              {.Method = "GET",
                               .Path = "/web/params",
                               .Summary = "Parameters of the web application",
                               .Design = &kWebParams,
                               .Description = "The settings the front end reads at its start "
                                              "(title, colours, minimum version, contacts)."},
                          }};

}  // namespace

const TResource& WebParamsResource() {
  return kResource;
}

}  // namespace vorn
