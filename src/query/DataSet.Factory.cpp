/*
 * Creates queries on a connection that the factory points to but does not own. NewUnownedQuery
 * builds each one; NewQuery keeps it in the factory's list, while ExecuteSQL lets it go on return.
 */
#include "DataSet.Factory.h"

#include <spdlog/spdlog.h>

#include <exception>
#include <stdexcept>

namespace vorn {

using platform::TQuery;

IDataSetFactoryPtr TDataSetFactory::New(platform::TDbConnection* AConnection) {
  if (!AConnection) throw std::runtime_error("Connection is not defined");
  auto factory = std::make_shared<TDataSetFactory>();
  factory->SetConnection(AConnection);
  return factory;
}

IDataSetFactoryPtr TDataSetFactory::New() {
  return std::make_shared<TDataSetFactory>();
}

IDataSetFactory& TDataSetFactory::SetConnection(platform::TDbConnection* AConnection) {
  if (AConnection) FConnection = AConnection;
  return *this;
}

// Factory queries never interact with anyone and fetch every row (no window preset).
std::unique_ptr<TQuery> TDataSetFactory::NewUnownedQuery() {
  auto query = std::make_unique<TQuery>();
  // The connection is handed over at creation, so a later SetConnection affects only queries made
  // after it.
  query->Connection(FConnection);
  return query;
}

TQuery& TDataSetFactory::NewQuery() {
  // The list holds pointers, so references returned earlier stay valid when it grows.
  FItems.push_back(NewUnownedQuery());
  return *FItems.back();
}

TQuery& TDataSetFactory::OpenQuery(const std::string& ASQL) {
  // The query is stored before it opens, so one whose Open raises also stays until the factory is
  // destroyed.
  TQuery& query = NewQuery();
  query.SQL({ASQL});
  query.Open();
  return query;
}

bool TDataSetFactory::ExecuteSQL(const std::string& ASQL) {
  try {
    auto query = NewUnownedQuery();
    query->SQL({ASQL});
    query->ExecSQL();
    return true;
  } catch (const std::exception& e) {
    spdlog::debug("ExecuteSQL failed: {}", e.what());
    return false;
  }
}

}  // namespace vorn
