#pragma once
// Makes the connections of the databases this service reads.

#include "Connection.Factory.Intf.h"

#include <memory>
#include <string>

namespace vorn {

class TConnectionFactory {
 public:
  // The accounting database of a fiscal year, the year as received, defined in ASources.
  static std::shared_ptr<IConnection> VORN(TDataSources& ASources, const std::string& AExercicio);
  // The dictionary database, defined in ASources; a blank name means "CONTROLE_FLUXO_POOLED".
  static std::shared_ptr<IConnection> Fluxo(TDataSources& ASources,
                                            const std::string& AConnectionName = "");
};

}  // namespace vorn
