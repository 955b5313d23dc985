#pragma once
// Drivers and their open fuel refills: the driver's flags by CPF, and the refill items still open
// for the driver, a page at a time with the count of all of them.

#include "Resource.Routes.h"
#include "Services.Base.h"

#include <boost/json/object.hpp>

#include <string>

namespace vorn {

class TServiceAbastecimentos : public TServiceBase {
 public:
  explicit TServiceAbastecimentos(IServiceBaseContextPtr AContext);

  static const TDesigns& Designs();

  // {"isMotorista", "isMotoristaBloqueado", "isMotoristaCNHVencida"}.
  boost::json::object GetMotorista(const std::string& ACPF);
  // The page of qryPesquisa that "limit", "offset" and "ignore-pagination" ask for, narrowed and
  // ordered by the list parameters, with the count of every item the filters leave.
  TPage GetAbastecimentos(const std::string& ACPF, const TQueryParams& AParams);
};

}  // namespace vorn
