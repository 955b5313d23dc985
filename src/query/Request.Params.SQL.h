#pragma once
// Turns parsed filters and orderings into statement text of a query, one at a time: conditions go
// into the "filters" macro or onto new lines, orderings into the "sort" macro or onto new lines,
// and every caller value becomes a bound, typed parameter.

#include "Data.Dictionary.Intf.h"
#include "Data.Sources.h"
#include "Db.Connection.h"
#include "Db.Query.h"
#include "ExpressionLanguage.Types.h"
#include "Request.Params.Condition.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vorn {

class TSQLHandler {
 public:
  TSQLHandler() = default;
  explicit TSQLHandler(platform::TQuery* AQuery) : FQuery(AQuery) {}

  TSQLHandler& SetQuery(platform::TQuery* AQuery);
  TSQLHandler& SetGenerateFilterDescription(bool AValue);
  TSQLHandler& SetFindDataType(bool AValue);
  // The dictionary to ask instead of the one on the dictionary database, made on first need.
  TSQLHandler& SetDataDictionary(IDataDictionaryPtr ADataDictionary);
  // Where the dictionary database is found, for a dictionary made when first needed (none set).
  TSQLHandler& SetSources(TDataSources* ASources);

  // "E.DATAE" -> "DATAE_<n>", n counting every name handed out by this handler; a name ending
  // in "_<digits>" gets an "x" first ("T.X_0" -> "X_0x_<n>"), so no two names can meet.
  std::string GetMacroName(const std::string& AText);
  // The command's SQL text from the data dictionary.
  std::string GetSQLCommand(const std::string& ACommandId);
  // Renders each filter's condition, places the text of them all in one change of the statement,
  // then, filter by filter, binds exactly the parameters its text names and adds its description.
  // The field references (or the commands' texts) must already be checked; values never reach the
  // text except in literal mode.
  void AddFilters(std::vector<TFilter> AFilters);
  // Fails with an EQueryParamsError when the filter has fewer values than its condition
  // needs (one, two for an interval, none for IGUAL, NULO and NAO_NULO).
  static void CheckValues(const TFilter& AFilter);
  // The orderings, in their order, in one change of the statement.
  void AddOrdenations(const std::vector<TOrdenation>& AOrdenations);
  const std::string& GetFilterDescription() const { return FFilterDescription; }

  // The type a value compared with ASourceName is bound with: AForcedType when given, else the
  // query's declared field of that name, else string unless the name looks like a date or type
  // lookups are on, in which case the database catalogue decides.
  platform::TFieldType FindFieldType(const std::string& ASourceName,
                                     std::optional<platform::TFieldType> AForcedType);
  void BindFilterValue(const std::string& AParamName, const std::string& ASourceName,
                       std::optional<platform::TFieldType> AForcedType, const std::string& AValue);

 private:
  IDataDictionary& DataDictionary();
  platform::TQuery& Query() const;
  // The catalogue's type of the column AName, asked once per name and handler.
  platform::TFieldType LookUpFieldType(const std::string& AName);
  platform::TFieldType AskFieldType(const std::string& AName);
  class TPlacement;
  // The first piece opens the WHERE clause when the statement has none yet; the pieces go into
  // the macro when one is named, otherwise each onto a line of its own.
  void PlaceCondition(TPlacement& APlacement, const std::string& AMacro,
                      const std::vector<std::string>& APieces);
  // The column whose type the filter's values take: the field, or the command's attribute.
  std::string BindingSource(const TFilter& AFilter);
  void BindParams(const TFilter& AFilter, const std::vector<TBoundParam>& AParams);
  void Describe(const TFilter& AFilter);

  IDataDictionaryPtr FDataDictionary;
  // What the dictionary and the catalogue answered for this request, by command id or name: a
  // list may name the same command or column in thousands of entries, each asked once.
  struct TAnswers {
    std::unordered_map<std::string, std::string> CommandSQL, CommandAttribute, CommandDescription,
        AttributeDescription;
  } FAnswers;
  std::unordered_map<std::string, platform::TFieldType> FLookedUpTypes;  // by upper-case name
  platform::TDbConnection* FTypesConnection = nullptr;                   // whose catalogue
  TDataSources* FSources = nullptr;
  int FMacroCount = 0;
  std::string FFilterDescription;
  platform::TQuery* FQuery = nullptr;
  bool FGenerateFilterDescription = false;
  bool FFindDataType = false;
};

}  // namespace vorn
