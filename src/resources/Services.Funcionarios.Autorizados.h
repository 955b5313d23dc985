#pragma once
// Employees a partner authorized to act for a supplier company: list, add, remove.

#include "Services.Base.h"

#include <boost/json/object.hpp>

#include <string>
#include <vector>

namespace vorn {

class TServiceFuncionariosAutorizados : public TServiceBase {
 public:
  explicit TServiceFuncionariosAutorizados(IServiceBaseContextPtr AContext);

  static const TDesigns& Designs();

  // Characters the table's CPF column holds.
  static constexpr int kCPFLength = 12;
  // Whether ACPF can be a CPF of the table at all. Longer text matches no row there; the database
  // refuses to compare it with the column instead of finding none, so it is not sent.
  static bool CabeNaTabela(const std::string& ACPF);

  platform::TQuery& ListAll(const TQueryParams& AParams);
  // Stores one authorization through the generic insert; the envelope is empty on success.
  IResponsePtr Append(boost::json::object AJSONObject);
  // Removes the authorization in a transaction of its own; one that does not exist is no error.
  void Delete(const std::string& AEmpresa, const std::string& ASocio, const std::string& ACPF);

 protected:
  // Refuses a company or partner code that is not a whole number, which the insert would otherwise
  // store as 0.
  IResponsePtr Validate(platform::TQuery& AQuery) override;

 private:
  std::vector<std::string> FNotWholeNumbers;  // fields of the body being appended
};

}  // namespace vorn
