#include "List.Plan.h"

#include "Db.SqlText.h"
#include "Http.Types.h"
#include "Request.Params.Condition.h"
#include "Request.Params.Values.h"
#include "Text.h"

#include <boost/algorithm/string/case_conv.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <unordered_set>

namespace vorn {
namespace {

using platform::TFieldType;
using C = TCondicaoFiltro;

constexpr std::array<std::string_view, 7> kDateLikeNames{
    "data", "dt", "dta", "venci_lan", "vigenciai_atd", "vigenciaf_atd", "timestamp"};

constexpr std::array<std::string_view, 12> kMonthNames{"jan", "fev", "mar", "abr", "mai", "jun",
                                                       "jul", "ago", "set", "out", "nov", "dez"};

// The connective every condition's first piece begins with.
constexpr std::string_view kAnd = " and";

bool IsCommand(const TFilter& AFilter) {
  return !AFilter.FieldId.empty();
}

std::string Value(const TFilter& AFilter, std::size_t AIndex) {
  return AIndex < AFilter.Filters.size() ? AFilter.Filters[AIndex] : "";
}

// "X_0", "A_12": an underscore followed by digits only, at the end.
bool EndsInNumberSuffix(std::string_view AName) {
  const auto underscore = AName.find_last_of('_');
  if (underscore == std::string_view::npos || underscore + 1 == AName.size()) return false;
  return AName.find_first_not_of("0123456789", underscore + 1) == std::string_view::npos;
}

// "E.DATAE" numbered 3 -> "DATAE_3". A name ending in "_<digits>" could read as another
// parameter's name plus its number, or as a set member ("X_0" numbered 1 gives "X_0_1", the second
// member of "X" numbered 0): an "x" after it keeps every generated name apart from every other.
std::string NumberedName(const std::string& AText, int ANumber) {
  std::string name = AText;
  if (const auto dot = AText.find('.'); dot != std::string::npos) {
    const auto next = AText.find('.', dot + 1);
    name = AText.substr(dot + 1, next == std::string::npos ? next : next - dot - 1);
  }
  if (EndsInNumberSuffix(name)) name += 'x';
  return name + "_" + std::to_string(ANumber);
}

// "E.DATAE" -> "DATAE"; a name without "." as it is.
std::string AfterFirstDot(const std::string& AName) {
  const auto dot = AName.find('.');
  return dot == std::string::npos ? AName : AName.substr(dot + 1);
}

bool IsDateLike(const std::string& AName) {
  const std::string lower = boost::algorithm::to_lower_copy(AName);
  for (const auto name : kDateLikeNames)
    if (lower.find(name) != std::string::npos) return true;
  return false;
}

std::string MonthName(const std::string& AValue) {
  const int month = platform::ParseWholeNumber<int>(AValue).value_or(1);
  if (month < 1 || month > 12) return AValue;
  return std::string(kMonthNames[month - 1]);
}

// Not platform::Join: empty values leading the list get no separator, as descriptions always read.
std::string JoinValues(const std::vector<std::string>& AValues) {
  std::string result;
  for (const auto& value : AValues) result += (result.empty() ? "" : ", ") + value;
  return result;
}

// The words describing AFilter, AWhat being the description of its attribute or command.
std::string Description(const TFilter& AFilter, const std::string& AWhat) {
  const C condition = AFilter.Condition;
  const std::string no = TCondicaoFiltroHelper::IsNegated(condition) ? "não " : "";
  const std::string first = Value(AFilter, 0);
  switch (condition) {
    case C::IGUAL:
      return IsCommand(AFilter) ? AWhat : AWhat + " igual a " + first;
    case C::MAIOR:
      return AWhat + " seja maior que " + first;
    case C::MAIOR_IGUAL:
      return AWhat + " maior ou igual a " + first;
    case C::MENOR:
      return AWhat + " menor que " + first;
    case C::MENOR_IGUAL:
      return AWhat + " menor ou igual a " + first;
    case C::DIFERENTE:
      return AWhat + " diferente de " + first;
    case C::COMECE:
    case C::COMECE_NAO:
      return AWhat + " que " + no + "comece com " + first;
    case C::CONTENHA:
    case C::CONTENHA_NAO:
      return AWhat + " que " + no + "contenha " + first;
    case C::TERMINE:
    case C::TERMINE_NAO:
      return AWhat + " que " + no + "termine com " + first;
    case C::NAO_NULO:
    case C::NULO:
      return AWhat + " " + no + "nulo";
    case C::SEQUENCIA:
    case C::SEQUENCIA_NAO:
      return AWhat + " " + no + "seja (" + JoinValues(AFilter.Filters) + ")";
    case C::INTERVALO:
    case C::INTERVALO_NAO:
      return AWhat + " " + (condition == C::INTERVALO ? "" : "não esteja") + " entre " + first +
             " e " + Value(AFilter, 1);
    case C::MES_IGUAL:
      return "Mês da data de " + AWhat + " igual a " + MonthName(first);
    case C::ANO_IGUAL:
      return "Ano da data de " + AWhat + " igual a " + first;
  }
  return AWhat;
}

bool HasMacro(const std::vector<platform::TSqlMarker>& AMacros, std::string_view AName) {
  for (const auto& macro : AMacros)
    if (platform::SameText(macro.Name, AName)) return true;
  return false;
}

// One plan in the making. The design's text is read once; conditions go into its "filters" macro
// or onto lines of their own, sort items into its "sort" macro or onto lines, and the text is put
// together and its macros substituted once, at the end.
class TPlanner {
 public:
  TPlanner(const TListDesign& ADesign, const TListRequest& ARequest, TPlanLookups& ALookups,
           TPlanParts AParts)
      : FDesign(ADesign),
        FRequest(ARequest),
        FLookups(ALookups),
        FParts(AParts),
        FDesignText(platform::JoinedLines(ADesign.Lines)),
        FDesignMacros(platform::SharedSqlMarkers(FDesignText, '!')),
        FNumber(AParts.FirstName),
        FConditionsFollow(ADesign.Slots.ConditionsFollowWithAnd),
        FOrderFollows(ADesign.Slots.OrderFollowsWithComma) {
    FFiltersMacro = HasMacro(*FDesignMacros, "filters");
  }

  TListPlan Plan();

 private:
  struct TPlaced {
    const TFilter* Filter;
    std::vector<TBoundParam> Params;
  };

  IDataDictionary& Dictionary();
  std::vector<TPlaced> PlaceConditions(const std::vector<TFilter>& AFilters);
  void PlaceCondition(const std::vector<std::string>& APieces);
  void PlaceSort(bool ASortMacro);
  void Bind(const TPlaced& APlaced);
  TFieldType FieldType(const std::string& ASource, std::optional<TFieldType> AForcedType);
  void Describe(const TFilter& AFilter);
  void CheckNamed(const platform::TBinding& ABinding) const;

  const TListDesign& FDesign;
  const TListRequest& FRequest;
  TPlanLookups& FLookups;
  const TPlanParts FParts;
  const std::string FDesignText;  // the design's lines joined with "\n"
  const platform::TSqlMarkers FDesignMacros;
  int FNumber;
  bool FConditionsFollow;
  bool FOrderFollows;
  bool FFiltersMacro = false;
  std::vector<std::string> FCommandTexts;  // of each command, in order
  std::vector<std::string> FLines;         // placed after the design's
  std::string FFiltersValue, FSortValue;
  // The upper-case names of the text's ":name" markers, once it is complete.
  std::unordered_set<std::string> FNamed;
  bool FNamesKnown = false;
  platform::TBindings FBindings;
  std::string FDescription;
};

IDataDictionary& TPlanner::Dictionary() {
  if (!FLookups.Dictionary) throw std::logic_error("The plan has no data dictionary to ask");
  return FLookups.Dictionary();
}

std::vector<TPlanner::TPlaced> TPlanner::PlaceConditions(const std::vector<TFilter>& AFilters) {
  std::vector<TPlaced> placed;
  placed.reserve(AFilters.size());
  for (std::size_t i = 0; i < AFilters.size(); ++i) {
    const TFilter& filter = AFilters[i];
    const bool command = IsCommand(filter);
    const std::string name = NumberedName(command ? "COMMAND" : filter.FieldName, FNumber++);
    TSqlFragment condition =
        RenderCondition(filter, command ? FCommandTexts[i] : filter.FieldName, name);
    PlaceCondition(condition.Pieces);
    placed.push_back({&filter, std::move(condition.Params)});
  }
  return placed;
}

void TPlanner::PlaceCondition(const std::vector<std::string>& APieces) {
  // The first piece begins with its " and"; the first condition of a statement without one opens
  // the where clause instead.
  std::string opening = APieces.front();
  if (!FConditionsFollow) {
    opening = "where " + opening.substr(std::min(opening.size(), kAnd.size()));
    FConditionsFollow = true;
  }
  if (FFiltersMacro) {
    FFiltersValue += opening;
    for (auto piece = APieces.begin() + 1; piece != APieces.end(); ++piece) FFiltersValue += *piece;
    return;
  }
  FLines.push_back(std::move(opening));
  FLines.insert(FLines.end(), APieces.begin() + 1, APieces.end());
}

void TPlanner::PlaceSort(bool ASortMacro) {
  for (const auto& ordenation : FRequest.Sort) {
    ++FNumber;  // a sort item takes a number, though no name of it reaches the text
    const std::string& field = ordenation.FieldName;
    const bool withDirection = !platform::IsBlank(ordenation.Ordenation);
    if (ASortMacro) {
      // The macro takes the whole ordering clause.
      FSortValue += FSortValue.empty() ? "order by " + field : ", " + field;
      if (withDirection) FSortValue += " " + ordenation.Ordenation;
      continue;
    }
    FLines.push_back(FOrderFollows ? ", " + field : "order by " + field);
    if (withDirection) FLines.push_back(" " + ordenation.Ordenation);
    FOrderFollows = true;
  }
}

// A parameter the text does not name fails the statement, as running it would.
void TPlanner::CheckNamed(const platform::TBinding& ABinding) const {
  if (FNamesKnown && !FNamed.contains(platform::Upper(ABinding.Name)))
    throw platform::EHttpError::Internal("Parameter '" + ABinding.Name + "' not found");
}

// The values of one placed condition, typed by the column it compares; then its description.
void TPlanner::Bind(const TPlaced& APlaced) {
  const TFilter& filter = *APlaced.Filter;
  std::optional<std::string> source;  // asked once, and only when a value is bound
  for (const auto& param : APlaced.Params) {
    platform::TBinding binding{param.Name, std::monostate{}, TFieldType::ftString};
    if (param.Value && !source)
      source = IsCommand(filter) ? Dictionary().GetCommandAttributeName(filter.FieldId)
                                 : filter.FieldName;
    CheckNamed(binding);
    if (param.Value) {
      const TTypedValue typed =
          TFilterValue::Convert(FieldType(*source, param.ForcedType), *param.Value);
      binding.Value = typed.Value;
      binding.Type = typed.DataType;
    }
    FBindings.push_back(std::move(binding));
  }
  if (FRequest.GenerateFilterDescription) Describe(filter);
}

// AForcedType when given, else the design's field of that name, else text unless the name looks
// like a date or the request asks for types, in which case the catalogue decides.
TFieldType TPlanner::FieldType(const std::string& ASource, std::optional<TFieldType> AForcedType) {
  if (AForcedType) return *AForcedType;
  const std::string name = ASource.find('.') == std::string::npos
                               ? ASource
                               : boost::algorithm::to_lower_copy(AfterFirstDot(ASource));
  for (const auto& field : FDesign.Fields)
    if (platform::SameText(field.Name, name)) return field.DataType;
  if (!IsDateLike(name) && (!FLookups.CatalogueType || !FRequest.FindDataType))
    return TFieldType::ftString;
  if (!FLookups.CatalogueType) throw platform::EHttpError(500, "Connection is not defined");
  return FLookups.CatalogueType(name);
}

void TPlanner::Describe(const TFilter& AFilter) {
  const std::string what =
      IsCommand(AFilter) ? Dictionary().GetCommandDescription(AFilter.FieldId)
                         : Dictionary().GetAttributeDescription(AfterFirstDot(AFilter.FieldName));
  if (!FDescription.empty()) FDescription += ", ";
  FDescription += Description(AFilter, what);
}

TListPlan TPlanner::Plan() {
  // The fields are bound before the commands' texts are asked for: a value the field cannot take
  // fails the request before the dictionary is asked.
  const auto fields = PlaceConditions(FRequest.Fields);
  for (const auto& placed : fields) Bind(placed);
  FCommandTexts.reserve(FRequest.Commands.size());
  for (const auto& command : FRequest.Commands)
    FCommandTexts.push_back(Dictionary().GetCommandSQL(command.FieldId));
  const auto commands = PlaceConditions(FRequest.Commands);

  std::string text = FDesignText;
  for (const auto& line : FLines) (text += '\n') += line;
  // A field's condition is written from a checked reference: it holds no "!name", no literal and
  // no comment, so the design's macros stay where they were and every marker written is named. A
  // command's text comes from the dictionary and may hold any of these.
  const platform::TSqlMarkers macros =
      FLines.empty() || commands.empty()
          ? FDesignMacros
          : std::make_shared<const std::vector<platform::TSqlMarker>>(
                platform::FindSqlMarkers(text, '!'));
  const bool sortMacro = HasMacro(*macros, "sort");
  FLines.clear();
  if (FParts.Sort) PlaceSort(sortMacro);
  for (const auto& line : FLines) (text += '\n') += line;  // sort items hold no marker
  const bool filtersMacro = FFiltersMacro;
  std::string statement =
      platform::ExpandMacros(text, *macros, [&](const std::string& AName) -> std::string {
        if (filtersMacro && platform::SameText(AName, "filters")) return FFiltersValue;
        if (sortMacro && platform::SameText(AName, "sort")) return FSortValue;
        return "";
      });

  if (!commands.empty()) {
    for (const auto& marker : platform::FindSqlMarkers(statement, ':'))
      FNamed.insert(platform::Upper(marker.Name));
    FNamesKnown = true;
    for (const auto& binding : FBindings) CheckNamed(binding);
  }
  for (const auto& placed : commands) Bind(placed);

  if (FParts.Window && FRequest.Window)
    if (const std::string window =
            platform::FetchWindowClause(FRequest.Window->Offset, FRequest.Window->Limit);
        !window.empty())
      (statement += '\n') += window;
  return {{std::move(statement), std::move(FBindings)}, std::move(FDescription), FNumber};
}

}  // namespace

TListPlan PlanList(const TListDesign& ADesign, const TListRequest& ARequest, TPlanLookups& ALookups,
                   TPlanParts AParts) {
  return TPlanner(ADesign, ARequest, ALookups, AParts).Plan();
}

}  // namespace vorn
