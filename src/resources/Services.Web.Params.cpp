/*
 * Opens one fixed statement that reads the name and value of the CONFIG_VORN rows whose MODULO is
 * 'APLICATIVO'.
 */
#include "Services.Web.Params.h"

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

}  // namespace

const TDesigns& TServiceWebParams::Designs() {
  static const TDesigns designs{&kWebParams};
  return designs;
}

TServiceWebParams::TServiceWebParams(IServiceBaseContextPtr AContext)
    : TServiceBase(std::move(AContext), Designs()) {}

platform::TQuery& TServiceWebParams::ListAll() {
  // Nothing is bound, as the module is a literal in the statement; without an order by, callers
  // cannot rely on row order.
  return Open(kWebParams, {});
}

}  // namespace vorn
