#pragma once
// Ad-hoc queries on a connection, and the owner that frees them.

#include "Db.Connection.h"
#include "Db.Query.h"

#include <memory>
#include <string>

namespace vorn {

class IDataSetFactory {
 public:
  virtual ~IDataSetFactory() = default;

  // Binds the connection; a null connection leaves the current one in place.
  virtual IDataSetFactory& SetConnection(platform::TDbConnection* AConnection) = 0;
  virtual platform::TDbConnection* GetConnection() const = 0;
  // A new query on the bound connection, owned by the factory and freed with it.
  virtual platform::TQuery& NewQuery() = 0;
  // A new query on the bound connection that the caller owns.
  virtual std::unique_ptr<platform::TQuery> NewUnownedQuery() = 0;
  // NewQuery, then the text set and the query opened. Errors of Open reach the caller.
  virtual platform::TQuery& OpenQuery(const std::string& ASQL) = 0;
  // Runs a statement on a temporary query; false when it raised (the error is swallowed).
  virtual bool ExecuteSQL(const std::string& ASQL) = 0;
};

using IDataSetFactoryPtr = std::shared_ptr<IDataSetFactory>;

}  // namespace vorn
