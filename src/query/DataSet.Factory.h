#pragma once

#include "DataSet.Factory.Intf.h"

#include <memory>
#include <vector>

namespace vorn {

class TDataSetFactory final : public IDataSetFactory {
 public:
  // A new factory bound to AConnection; "Connection is not defined" when it is null.
  static IDataSetFactoryPtr New(platform::TDbConnection* AConnection);
  // A new factory with no connection bound.
  static IDataSetFactoryPtr New();

  IDataSetFactory& SetConnection(platform::TDbConnection* AConnection) override;
  platform::TDbConnection* GetConnection() const override { return FConnection; }
  platform::TQuery& NewQuery() override;
  std::unique_ptr<platform::TQuery> NewUnownedQuery() override;
  platform::TQuery& OpenQuery(const std::string& ASQL) override;
  bool ExecuteSQL(const std::string& ASQL) override;

 private:
  std::vector<std::unique_ptr<platform::TQuery>> FItems;
  platform::TDbConnection* FConnection = nullptr;
};

}  // namespace vorn
