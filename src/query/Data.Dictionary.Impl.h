#pragma once

#include "Data.Dictionary.Intf.h"
#include "Data.Sources.h"
#include "Db.Connection.h"

#include <memory>
#include <string>

namespace vorn {

// One statement per question, nothing cached.
class TDataDictionaryImpl final : public IDataDictionary {
 public:
  // A dictionary on the dictionary database (definition "CONTROLE_FLUXO_POOLED" of ASources).
  static IDataDictionaryPtr New(TDataSources& ASources);
  // A dictionary that owns AConnection.
  explicit TDataDictionaryImpl(std::unique_ptr<platform::TDbConnection> AConnection);
  // A dictionary on a connection that the caller keeps alive.
  explicit TDataDictionaryImpl(platform::TDbConnection& AConnection);

  std::string GetAttributeDescription(const std::string& AAttributeName) override;
  std::string GetCommandSQL(const std::string& ACommandId) override;
  std::string GetCommandAttributeName(const std::string& ACommandId) override;
  std::string GetCommandDescription(const std::string& ACommandId) override;

 private:
  // The first row's AField of the statement with one text parameter; "" when no row.
  std::string FirstValue(const char* AStatement, const std::string& AParam,
                         const std::string& AValue, const std::string& AField);

  std::unique_ptr<platform::TDbConnection> FOwned;
  platform::TDbConnection* FConnection;
};

}  // namespace vorn
