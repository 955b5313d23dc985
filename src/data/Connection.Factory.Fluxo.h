#pragma once
// The pooled definition of the dictionary database.

#include "Connection.Factory.Intf.h"

namespace vorn {

class TConnectionFluxo : public IConnection {
 public:
  explicit TConnectionFluxo(TDataSources& ASources, std::string AConnectionName = "");

  std::unique_ptr<platform::TDbConnection> NewConnection() override;
  std::string ConnectionDefName() override;  // the given name, or "CONTROLE_FLUXO_POOLED"
  TConnectionSettings ReadSettings() override;

 private:
  TConnectionSettings SettingsFrom(const boost::json::object& ASettings) const;
  TDataSources& FSources;
  std::string FConnectionName;
};

}  // namespace vorn
