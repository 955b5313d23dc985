/*
 * Extends a query's statement with filter conditions and ordering, and binds the filter values
 * with a type. Filters take two passes: each is checked, rendered and gathered, then the gathered
 * text is placed at once, and only after that are the parameters bound, because binding looks them
 * up in the finished statement. A value's type comes from the condition itself, the query's field
 * definitions or the database catalogue, with string as the fallback. The query has to be set
 * before filters or sort items are added, and a dictionary or its sources before anything is asked
 * about a command.
 */
#include "Request.Params.SQL.h"

#include "Data.Dictionary.Impl.h"
#include "Data.Dictionary.Statements.h"
#include "Db.Cursor.h"
#include "Request.Params.Error.h"
#include "Request.Params.Values.h"
#include "Text.h"
#include "Utils.DataSetUtils.h"

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/algorithm/string/predicate.hpp>
#include <boost/algorithm/string/replace.hpp>
#include <boost/algorithm/string/trim.hpp>

#include <array>
#include <charconv>
#include <stdexcept>

namespace vorn {

using platform::TFieldType;
using C = TCondicaoFiltro;

namespace {

// "X_0", "A_12": an underscore followed by digits only, at the end.
bool EndsInNumberSuffix(std::string_view AName) {
  const auto underscore = AName.find_last_of('_');
  // A bare trailing underscore is no suffix: "X_" gives false here, and "X_1a" gives false below
  // because of its "a".
  if (underscore == std::string_view::npos || underscore + 1 == AName.size()) return false;
  return AName.find_first_not_of("0123456789", underscore + 1) == std::string_view::npos;
}

constexpr std::array<std::string_view, 7> kDateLikeNames{
    "data", "dt", "dta", "venci_lan", "vigenciai_atd", "vigenciaf_atd", "timestamp"};

constexpr std::array<std::string_view, 12> kMonthNames{"jan", "fev", "mar", "abr", "mai", "jun",
                                                       "jul", "ago", "set", "out", "nov", "dez"};

bool IsCommand(const TFilter& AFilter) {
  return !AFilter.FieldId.empty();
}

std::string Value(const TFilter& AFilter, std::size_t AIndex) {
  return AIndex < AFilter.Filters.size() ? AFilter.Filters[AIndex] : "";
}

// "E.DATAE" -> "DATAE"; a name without "." as it is.
std::string AfterFirstDot(const std::string& AName) {
  const auto dot = AName.find('.');
  return dot == std::string::npos ? AName : AName.substr(dot + 1);
}

// The connective every condition's first piece begins with.
constexpr std::string_view kAnd = " and";

bool IsDateLike(const std::string& AName) {
  // A part counts wherever it stands in the name: "DATAE" matches through "data", and "WIDTH"
  // through "dt". FindFieldType sends such a name to the catalogue even when data types were not
  // asked for.
  const std::string lower = boost::algorithm::to_lower_copy(AName);
  for (const auto name : kDateLikeNames)
    if (lower.find(name) != std::string::npos) return true;
  return false;
}

std::string MonthName(const std::string& AValue) {
  int month = 1;
  const auto [end, error] = std::from_chars(AValue.data(), AValue.data() + AValue.size(), month);
  // Text that is not wholly a number counts as month 1, while a number outside 1 to 12 comes back
  // as it was sent: "3" gives "mar", "3x" gives "jan", "13" stays "13".
  if (error != std::errc{} || end != AValue.data() + AValue.size()) month = 1;
  if (month < 1 || month > 12) return AValue;
  return std::string(kMonthNames[month - 1]);
}

std::string Join(const std::vector<std::string>& AValues, const std::string& ASeparator) {
  std::string result;
  for (const auto& value : AValues) result += (result.empty() ? "" : ASeparator) + value;
  return result;
}

// The answer remembered for AKey, asked with AAsk the first time.
template <typename F>
const std::string& Remembered(std::unordered_map<std::string, std::string>& AAnswers,
                              const std::string& AKey, F&& AAsk) {
  // When AAsk throws, nothing is stored and the next call asks again. The reference returned
  // points into the map: it survives later insertions, but not the clearing done by
  // SetDataDictionary.
  const auto known = AAnswers.find(AKey);
  if (known != AAnswers.end()) return known->second;
  return AAnswers.emplace(AKey, AAsk()).first->second;
}

}  // namespace

// The text of a batch of conditions or sort items, gathered first and then placed in one change
// of the statement: every change makes the query read its text again, so placing entries one at
// a time would cost the square of their number.
class TSQLHandler::TPlacement {
 public:
  explicit TPlacement(platform::TQuery& AQuery) : FQuery(AQuery) {}

  void AddLine(std::string ALine) { FLines.push_back(std::move(ALine)); }

  // The macro's value as placed so far, to append to.
  std::string& Macro(const std::string& AName) {
    // The value is read from the query on first use only, so text already in the macro is kept and
    // later entries add to the gathered copy. The reference is good until another macro is
    // gathered, since the vector may then move its elements.
    for (auto& [name, value] : FMacros)
      if (platform::SameText(name, AName)) return value;
    return FMacros.emplace_back(AName, FQuery.MacroByName(AName).Value).second;
  }

  // To be called once, after everything is gathered: the macro values are moved out, and a second
  // call would add the same lines again.
  void Apply() {
    if (!FLines.empty()) FQuery.AddLines(FLines);
    for (auto& [name, value] : FMacros) FQuery.SetMacro(name, std::move(value));
  }

 private:
  platform::TQuery& FQuery;
  std::vector<std::string> FLines;
  std::vector<std::pair<std::string, std::string>> FMacros;
};

void TSQLHandler::CheckValues(const TFilter& AFilter) {
  const int needed = TCondicaoFiltroHelper::ValuesNeeded(AFilter.Condition);
  // Only too few values fail; surplus ones pass. An interval with one value stops here with "needs
  // two values".
  if (static_cast<int>(AFilter.Filters.size()) >= needed) return;
  const std::string subject =
      IsCommand(AFilter) ? "The command " + AFilter.FieldId : "The filter on " + AFilter.FieldName;
  throw EQueryParamsError(subject + " with the condition \"" +
                          TCondicaoFiltroHelper::ToCode(AFilter.Condition) + "\" needs " +
                          (needed == 2 ? "two values" : "a value"));
}

TSQLHandler& TSQLHandler::SetQuery(platform::TQuery* AQuery) {
  // Only the pointer is kept, so the query has to outlive its use here. Remembered answers and
  // looked-up types stay; LookUpFieldType drops the types once it sees another connection.
  FQuery = AQuery;
  return *this;
}

TSQLHandler& TSQLHandler::SetGenerateFilterDescription(bool AValue) {
  FGenerateFilterDescription = AValue;
  return *this;
}

TSQLHandler& TSQLHandler::SetFindDataType(bool AValue) {
  FFindDataType = AValue;
  return *this;
}

TSQLHandler& TSQLHandler::SetDataDictionary(IDataDictionaryPtr ADataDictionary) {
  FDataDictionary = std::move(ADataDictionary);
  // The remembered answers came from the previous dictionary, and the new one may answer
  // differently.
  FAnswers = {};
  return *this;
}

TSQLHandler& TSQLHandler::SetSources(TDataSources* ASources) {
  FSources = ASources;
  return *this;
}

IDataDictionary& TSQLHandler::DataDictionary() {
  // A dictionary that was set wins over the sources. One made here is kept, so changing the
  // sources afterwards does not replace it.
  if (!FDataDictionary) {
    if (!FSources) throw std::logic_error("The SQL generator has no data dictionary to ask");
    FDataDictionary = TDataDictionaryImpl::New(*FSources);
  }
  return *FDataDictionary;
}

platform::TQuery& TSQLHandler::Query() const {
  if (!FQuery) throw std::logic_error("TSQLHandler has no query");
  return *FQuery;
}

std::string TSQLHandler::GetMacroName(const std::string& AText) {
  std::string name = AText;
  if (const auto dot = AText.find('.'); dot != std::string::npos) {
    const auto next = AText.find('.', dot + 1);
    // Takes the part between the first dot and the next, or up to the end: "E.DATAE" gives
    // "DATAE", "A.B.C" gives "B".
    name = AText.substr(dot + 1, next == std::string::npos ? next : next - dot - 1);
  }
  // A name ending in "_<digits>" could read as another parameter's name plus its counter, or
  // as a set member ("X_0" numbered 1 gives "X_0_1", the second member of "X" numbered 0);
  // an "x" after it keeps every generated name apart from every other.
  if (EndsInNumberSuffix(name)) name += 'x';
  // The counter rises with every name, so two filters on one field get separate parameters:
  // "E.DATAE" twice from 0 gives "DATAE_0" and "DATAE_1", and "X_0" as the third gives "X_0x_2".
  return name + "_" + std::to_string(FMacroCount++);
}

std::string TSQLHandler::GetSQLCommand(const std::string& ACommandId) {
  return Remembered(FAnswers.CommandSQL, ACommandId,
                    [&] { return DataDictionary().GetCommandSQL(ACommandId); });
}

// ---- Statement text ----

void TSQLHandler::PlaceCondition(TPlacement& APlacement, const std::string& AMacro,
                                 const std::vector<std::string>& APieces) {
  // APieces needs at least one element, as the first is read unconditionally.
  platform::TQuery& query = Query();
  platform::TStatementSlots slots = query.Slots();
  // The first piece begins with its " and"; the first condition of a statement without one
  // opens the where clause instead.
  std::string opening = APieces.front();
  if (!slots.ConditionsFollowWithAnd) {
    // Drops the four characters of " and" and keeps the blank after them, so " and E.ID = :ID_0"
    // becomes "where  E.ID = :ID_0". The min keeps substr from throwing on a shorter piece.
    opening = "where " + opening.substr(std::min(opening.size(), kAnd.size()));
    slots.ConditionsFollowWithAnd = true;
    // Written back to the query at once, although the text is still only gathered: the next
    // condition of the batch reads the slots again and has to find the where clause opened.
    query.Slots(slots);
  }
  if (AMacro.empty()) {
    APlacement.AddLine(std::move(opening));
    for (auto piece = APieces.begin() + 1; piece != APieces.end(); ++piece)
      APlacement.AddLine(*piece);
  } else {
    std::string& value = APlacement.Macro(AMacro);
    // Inside a macro the pieces are joined without a separator, so they have to bring their own
    // blanks and commas.
    value += opening;
    for (auto piece = APieces.begin() + 1; piece != APieces.end(); ++piece) value += *piece;
  }
}

// ---- Binding ----

std::string TSQLHandler::BindingSource(const TFilter& AFilter) {
  if (!IsCommand(AFilter)) return AFilter.FieldName;
  return Remembered(FAnswers.CommandAttribute, AFilter.FieldId,
                    [&] { return DataDictionary().GetCommandAttributeName(AFilter.FieldId); });
}

void TSQLHandler::BindParams(const TFilter& AFilter, const std::vector<TBoundParam>& AParams) {
  std::optional<std::string> source;  // asked once, and only when a value is bound
  for (const auto& param : AParams) {
    // A NULL needs no conversion, so neither the dictionary nor the catalogue is asked for it.
    if (!param.Value) {
      Query().SetParam(param.Name, std::monostate{}, TFieldType::ftString);
      continue;
    }
    // A command's attribute is asked for even when the type is forced, because the source is
    // settled before FindFieldType looks at the forced type.
    if (!source) source = BindingSource(AFilter);
    BindFilterValue(param.Name, *source, param.ForcedType, *param.Value);
  }
}

void TSQLHandler::BindFilterValue(const std::string& AParamName, const std::string& ASourceName,
                                  std::optional<TFieldType> AForcedType,
                                  const std::string& AValue) {
  Query().ParamByName(AParamName);  // fails when the statement has no such parameter
  const TTypedValue typed = TFilterValue::Convert(FindFieldType(ASourceName, AForcedType), AValue);
  Query().SetParam(AParamName, typed.Value, typed.DataType);
}

TFieldType TSQLHandler::FindFieldType(const std::string& ASourceName,
                                      std::optional<TFieldType> AForcedType) {
  // The sources are tried from the cheapest to the dearest: the forced type, the query's own
  // definitions, then the catalogue. A qualified name loses its qualifier and is lower-cased,
  // "E.DATAE" becoming "datae"; an unqualified one is used as written.
  if (AForcedType) return *AForcedType;
  const std::string name = ASourceName.find('.') == std::string::npos
                               ? ASourceName
                               : boost::algorithm::to_lower_copy(AfterFirstDot(ASourceName));
  platform::TQuery& query = Query();
  if (const auto* def = query.FindFieldDef(name)) return def->DataType;
  // A name that is not date-like reaches the catalogue only with both a connection and
  // FFindDataType; otherwise it is bound as a string. A date-like name always goes on, and without
  // a connection AskFieldType throws.
  if (!IsDateLike(name) && (!query.Connection() || !FFindDataType)) return TFieldType::ftString;
  return LookUpFieldType(name);
}

TFieldType TSQLHandler::LookUpFieldType(const std::string& AName) {
  if (Query().Connection() != FTypesConnection) {  // another database's catalogue
    FLookedUpTypes.clear();
    FTypesConnection = Query().Connection();
  }
  // The key is upper-cased, so "datae" and "DATAE" share one lookup. A failed lookup throws before
  // the insertion and is not remembered.
  const auto known = FLookedUpTypes.find(platform::Upper(AName));
  if (known != FLookedUpTypes.end()) return known->second;
  const TFieldType type = AskFieldType(AName);
  FLookedUpTypes.emplace(platform::Upper(AName), type);
  return type;
}

TFieldType TSQLHandler::AskFieldType(const std::string& AName) {
  platform::TDbConnection* connection = Query().Connection();
  if (!connection) throw std::runtime_error("Connection is not defined");
  const std::string driver = connection->DriverId();
  if (driver != "FB")
    throw std::runtime_error("[RequestParams] No implementation to get field type for " + driver);
  platform::TCursorSpec spec;
  // The name is bound as a parameter and upper-cased, the form in which Firebird stores unquoted
  // identifiers.
  spec.Statement = {kFirebirdFieldType, {{"nome_coluna", boost::algorithm::to_upper_copy(AName)}}};
  platform::TCursor lookup(*connection, spec);
  if (lookup.Eof())
    throw std::runtime_error("[RequestParams] No field was find in database with the name " +
                             AName);
  const std::string typeName =
      boost::algorithm::trim_copy(TDataSetUtils::AsString(lookup.FieldValue("data_type")));
  // The type name was copied before this step, because the cursor moves on to see whether a second
  // row exists.
  lookup.Next();
  if (!lookup.Eof()) return TFieldType::ftString;  // same name, several types
  const TFieldType type = platform::FieldTypeFromName(typeName);
  // A type name the platform does not know is treated as a string instead of failing the request.
  return type == TFieldType::ftUnknown ? TFieldType::ftString : type;
}

// ---- Description ----

void TSQLHandler::Describe(const TFilter& AFilter) {
  const C condition = AFilter.Condition;
  const bool command = IsCommand(AFilter);
  // The qualifier is dropped before asking, so "E.DATAE" and "F.DATAE" share the remembered
  // description of "DATAE".
  const std::string attribute = command ? "" : AfterFirstDot(AFilter.FieldName);
  const std::string what =
      command ? Remembered(FAnswers.CommandDescription, AFilter.FieldId,
                           [&] { return DataDictionary().GetCommandDescription(AFilter.FieldId); })
              : Remembered(FAnswers.AttributeDescription, attribute,
                           [&] { return DataDictionary().GetAttributeDescription(attribute); });
  const std::string no = TCondicaoFiltroHelper::IsNegated(condition) ? "não " : "";
  const std::string first = Value(AFilter, 0);
  std::string fragment;
  switch (condition) {
    case C::IGUAL:
      // A command with plain equality is described by its own text alone, without a value; a field
      // always shows what it is compared with.
      fragment = command ? what : what + " igual a " + first;
      break;
    case C::MAIOR:
      fragment = what + " seja maior que " + first;
      break;
    case C::MAIOR_IGUAL:
      fragment = what + " maior ou igual a " + first;
      break;
    case C::MENOR:
      fragment = what + " menor que " + first;
      break;
    case C::MENOR_IGUAL:
      fragment = what + " menor ou igual a " + first;
      break;
    case C::DIFERENTE:
      fragment = what + " diferente de " + first;
      break;
    case C::COMECE:
    case C::COMECE_NAO:
      fragment = what + " que " + no + "comece com " + first;
      break;
    case C::CONTENHA:
    case C::CONTENHA_NAO:
      fragment = what + " que " + no + "contenha " + first;
      break;
    case C::TERMINE:
    case C::TERMINE_NAO:
      fragment = what + " que " + no + "termine com " + first;
      break;
    case C::NAO_NULO:
    case C::NULO:
      fragment = what + " " + no + "nulo";
      break;
    case C::SEQUENCIA:
    case C::SEQUENCIA_NAO:
      fragment = what + " " + no + "seja (" + Join(AFilter.Filters, ", ") + ")";
      break;
    case C::INTERVALO:
    case C::INTERVALO_NAO:
      fragment = what + " " + (condition == C::INTERVALO ? "" : "não esteja") + " entre " + first +
                 " e " + Value(AFilter, 1);
      break;
    case C::MES_IGUAL:
      // The month is shown by its short name: the value "3" ends the text with "igual a mar".
      fragment = "Mês da data de " + what + " igual a " + MonthName(first);
      break;
    case C::ANO_IGUAL:
      fragment = "Ano da data de " + what + " igual a " + first;
      break;
  }
  // The description grows across calls of AddFilters; nothing here empties it.
  if (!FFilterDescription.empty()) FFilterDescription += ", ";
  FFilterDescription += fragment;
}

// ---- Entry points ----

void TSQLHandler::AddFilters(std::vector<TFilter> AFilters) {
  // Returns before Query(), so an empty list is accepted even when no query is set.
  if (AFilters.empty()) return;
  platform::TQuery& query = Query();
  const bool filtersMacro = query.HasMacro("filters");
  TPlacement placement(query);
  std::vector<std::vector<TBoundParam>> params;
  params.reserve(AFilters.size());
  for (auto& filter : AFilters) {
    CheckValues(filter);
    // A filter that names its own macro keeps it. A blank one goes to "filters" when the statement
    // has that macro, and otherwise PlaceCondition adds it as lines.
    if (platform::IsBlank(filter.MacroSQL) && filtersMacro) filter.SetMacroSQL("filters");
    TSqlFragment condition = RenderCondition(filter);
    PlaceCondition(placement, filter.MacroSQL, condition.Pieces);
    // Kept at the same index as its filter, since the second loop pairs the two lists by position.
    params.push_back(std::move(condition.Params));
  }
  // Has to come before the binding: until the text is placed, the query has no such parameters and
  // ParamByName would fail.
  placement.Apply();
  for (std::size_t i = 0; i < AFilters.size(); ++i) {
    BindParams(AFilters[i], params[i]);
    if (FGenerateFilterDescription) Describe(AFilters[i]);
  }
}

void TSQLHandler::AddOrdenations(const std::vector<TOrdenation>& AOrdenations) {
  if (AOrdenations.empty()) return;
  platform::TQuery& query = Query();
  // The macro takes the whole ordering clause.
  const bool sortMacro = query.HasMacro("sort");
  TPlacement placement(query);
  // One copy of the slots serves the whole batch and is written back after the loop, so that a
  // later call continues the clause with a comma. The macro branch leaves the slots alone and
  // judges by whether its value is blank.
  platform::TStatementSlots slots = query.Slots();
  for (const auto& ordenation : AOrdenations) {
    const std::string& field = ordenation.FieldName;
    const bool withDirection = !platform::IsBlank(ordenation.Ordenation);
    if (sortMacro) {
      std::string& value = placement.Macro("sort");
      // "E.NOME" with "desc" followed by "E.ID" without a direction gives "order by E.NOME desc,
      // E.ID". Field and direction enter the text as they stand, so their form has to be checked
      // beforehand, as ParseListRequest does.
      if (platform::IsBlank(value))
        value = "order by " + field;
      else
        value += ", " + field;
      if (withDirection) value += " " + ordenation.Ordenation;
      continue;
    }
    placement.AddLine(slots.OrderFollowsWithComma ? ", " + field : "order by " + field);
    if (withDirection) placement.AddLine(" " + ordenation.Ordenation);
    slots.OrderFollowsWithComma = true;
  }
  query.Slots(slots);
  placement.Apply();
}

}  // namespace vorn
