#pragma once
// The connection part of every service object: its database connection component and the step
// that connects it to the accounting database of the year a request names.

#include "Db.Connection.h"

#include <map>
#include <string>

namespace vorn {

class TProviderConnection {
 public:
  TProviderConnection() = default;
  virtual ~TProviderConnection() = default;
  TProviderConnection(const TProviderConnection&) = delete;
  TProviderConnection& operator=(const TProviderConnection&) = delete;

  // Connects Connection to the year named by "exercicio" (names matched exactly). A request
  // without it, a year that is not four digits, or a year without a database fails with a
  // message for the user; other failures pass unchanged.
  void EstabelecerConexao(const std::map<std::string, std::string>& AQueryParams);

  virtual void StartProcess() {}
  virtual void StartProcessJsonFile(const std::string& AUserName) { (void)AUserName; }
  void EndProcess(const std::string& AErrorMessage, const std::string& AJSON) {
    (void)AErrorMessage;
    (void)AJSON;
  }

  // Unbound until EstabelecerConexao runs; returns its physical connection to the pool when the
  // object goes.
  platform::TDbConnection Connection;
};

}  // namespace vorn
