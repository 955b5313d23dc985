#pragma once
// Reads the generic list parameters of a request ("fields", "commands", "sort", "limit",
// "offset", "ignore-pagination" and the two switches) and applies them to an endpoint's query.
// Every entry is checked before any of them touches the statement text; a rejected entry fails
// with an EQueryParamsError that names it.

#include "Data.Dictionary.Intf.h"
#include "Db.Query.h"
#include "ExpressionLanguage.Types.h"
#include "Request.Params.SQL.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vorn {

using TQueryParams = std::map<std::string, std::string>;
using TSortedCallback = std::function<void(const TQueryParams&, platform::TQuery&)>;

class IParamsHandler {
 public:
  virtual ~IParamsHandler() = default;

  virtual IParamsHandler& Query(platform::TQuery* AQuery) = 0;
  virtual IParamsHandler& QueryParams(const TQueryParams& AQueryParams) = 0;
  // The fetch window from "ignore-pagination", "limit" (default 50) and "offset" (default 0).
  virtual IParamsHandler& SetPagination() = 0;
  virtual IParamsHandler& HandlerParamsFields() = 0;  // from "fields"
  virtual IParamsHandler& HandlerParamsFields(const std::string& AName) = 0;
  virtual IParamsHandler& HandlerParamsCommands() = 0;  // from "commands"
  virtual IParamsHandler& HandlerParamsCommands(const std::string& AName) = 0;
  virtual IParamsHandler& HandlerParamsSort() = 0;  // from "sort"
  virtual IParamsHandler& HandlerParamsSort(const std::string& AName) = 0;
  // Fields, commands, the callback (when given), then sort; all entries checked first.
  virtual IParamsHandler& HandlerParams() = 0;
  virtual IParamsHandler& HandlerParams(const TSortedCallback& ACallback) = 0;
  // The data dictionary to ask for commands and descriptions instead of the dictionary database.
  virtual IParamsHandler& DataDictionary(IDataDictionaryPtr ADataDictionary) = 0;
  // Where the dictionary database is found when no dictionary was given.
  virtual IParamsHandler& Sources(TDataSources& ASources) = 0;
  virtual std::string GetFilterDescription() const = 0;
  // Opens the stored query and returns it.
  virtual platform::TQuery& Open() = 0;
};

using IParamsHandlerPtr = std::shared_ptr<IParamsHandler>;

class TParamsHandler final : public IParamsHandler {
 public:
  static IParamsHandlerPtr New();

  IParamsHandler& Query(platform::TQuery* AQuery) override;
  IParamsHandler& QueryParams(const TQueryParams& AQueryParams) override;
  IParamsHandler& SetPagination() override;
  IParamsHandler& HandlerParamsFields() override { return HandlerParamsFields("fields"); }
  IParamsHandler& HandlerParamsFields(const std::string& AName) override;
  IParamsHandler& HandlerParamsCommands() override { return HandlerParamsCommands("commands"); }
  IParamsHandler& HandlerParamsCommands(const std::string& AName) override;
  IParamsHandler& HandlerParamsSort() override { return HandlerParamsSort("sort"); }
  IParamsHandler& HandlerParamsSort(const std::string& AName) override;
  IParamsHandler& HandlerParams() override { return HandlerParams(nullptr); }
  IParamsHandler& HandlerParams(const TSortedCallback& ACallback) override;
  IParamsHandler& DataDictionary(IDataDictionaryPtr ADataDictionary) override;
  IParamsHandler& Sources(TDataSources& ASources) override;
  std::string GetFilterDescription() const override;
  platform::TQuery& Open() override;

 private:
  const std::string* Param(const std::string& AName) const;
  platform::TQuery& TheQuery() const;
  void ReadSwitches();
  std::vector<TFilter> ParseFields(const std::string& AName) const;
  std::vector<TFilter> ParseCommands(const std::string& AName) const;
  std::vector<TOrdenation> ParseSort(const std::string& AName) const;
  void ApplyFields(std::vector<TFilter> AFilters);
  void ApplyCommands(std::vector<TFilter> AFilters);
  void ApplySort(std::vector<TOrdenation> AOrdenations);

  platform::TQuery* FQuery = nullptr;
  TSQLHandler FSQLHandler;
  TQueryParams FQueryParams;
};

}  // namespace vorn
