#pragma once
// Suppliers by a person's CPF: whether the person is a supplier, a partner of a supplier company or
// an authorized employee, the person's own supplier code, and the companies the person may act for.

#include "Services.Base.h"

#include <string>

namespace vorn {

// The forms of a CPF compared with the supplier document columns: "CPF_NUMEROS" its digits only,
// "CPF_FORMATADO" the text with the CPF mask (unchanged when it already holds "." or "-").
TParamTexts CPFForms(const std::string& ACPF);

class TServiceFornecedor : public TServiceBase {
 public:
  explicit TServiceFornecedor(IServiceBaseContextPtr AContext);

  static const TDesigns& Designs();

  bool EhFornecedor(const std::string& ACPF);
  bool EhSocio(const std::string& ACPF);
  bool EhFuncionario(const std::string& ACPF);
  // CODIF of the first supplier record holding the CPF; 0 when there is none.
  int GetIdSocio(const std::string& ACPF);
  // Companies as partner, own supplier records, companies as employee: opened, in this order, to
  // be answered as one list (not merged).
  TQuerys GetEmpresas(const std::string& ACPF);
};

}  // namespace vorn
