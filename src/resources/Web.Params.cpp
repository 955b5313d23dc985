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
                              {.Method = "GET", .Path = "/web/params", .Design = &kWebParams},
                          }};

}  // namespace

const TResource& WebParamsResource() {
  return kResource;
}

}  // namespace vorn
