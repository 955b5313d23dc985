/*
 * Lists the bank accounts of one entity through a single designed query, which the constructor
 * registers with the base class and ListAll opens with the entity's code bound to :empresa.
 */
#include "Services.Contas.Corrente.h"

#include "Resources.Conversion.h"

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

}  // namespace

const TDesigns& TServiceContasCorrentes::Designs() {
  static const TDesigns designs{&kContasCorrentes};
  return designs;
}

TServiceContasCorrentes::TServiceContasCorrentes(IServiceBaseContextPtr AContext)
    : TServiceBase(std::move(AContext), Designs()) {}

platform::TQuery& TServiceContasCorrentes::ListAll(const std::string& AEmpresa) {
  // Has to run before Open: a code such as "1.5" ends the call here, so the database gets no
  // chance to round it.
  RefuseFraction(AEmpresa, "Integer");
  return Open(kContasCorrentes, {{"empresa", AEmpresa}});
}

}  // namespace vorn
