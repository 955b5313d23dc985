#pragma once
// The pooled definition of the dictionary database.

#include "Connection.Factory.Intf.h"

namespace vorn {

class TConnectionFluxo : public IConnection {
 public:
  explicit TConnectionFluxo(platform::TDbConnectionManager& APools,
                            std::string AConnectionName = "");

  std::unique_ptr<platform::TDbConnection> NewConnection() override;
  std::string ConnectionDefName() override;  // the given name, or "CONTROLE_FLUXO_POOLED"
  TConnectionSettings ReadSettings() override;

 private:
  TConnectionSettings SettingsFrom(const boost::json::object& ASettings) const;
  platform::TDbConnectionManager& FPools;
  std::string FConnectionName;
};

}  // namespace vorn
