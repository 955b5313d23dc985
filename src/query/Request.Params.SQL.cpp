#include "Request.Params.SQL.h"

#include "Data.Dictionary.Impl.h"
#include "Data.Dictionary.Statements.h"
#include "DataSet.Factory.h"
#include "Request.Params.Error.h"
#include "Request.Params.Values.h"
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

constexpr std::array<std::string_view, 7> kDateLikeNames{
    "data", "dt", "dta", "venci_lan", "vigenciai_atd", "vigenciaf_atd", "timestamp"};

constexpr std::array<std::string_view, 12> kMonthNames{"jan", "fev", "mar", "abr", "mai", "jun",
                                                       "jul", "ago", "set", "out", "nov", "dez"};

bool IsBlank(const std::string& AText) {
  return boost::algorithm::trim_copy(AText).empty();
}

bool IsLike(C ACondition) {
  return ACondition == C::COMECE || ACondition == C::CONTENHA || ACondition == C::TERMINE ||
         ACondition == C::COMECE_NAO || ACondition == C::CONTENHA_NAO ||
         ACondition == C::TERMINE_NAO;
}

bool IsInterval(C ACondition) {
  return ACondition == C::INTERVALO || ACondition == C::INTERVALO_NAO;
}

bool IsSet(C ACondition) {
  return ACondition == C::SEQUENCIA || ACondition == C::SEQUENCIA_NAO;
}

bool IsCommand(const TFilter& AFilter) {
  return !AFilter.FieldId.empty();
}

std::string NotWord(C ACondition) {
  return TCondicaoFiltroHelper::IsNegated(ACondition) ? " not " : "";
}

// The operator of the six plain comparisons; empty for every other condition.
std::string ComparisonOperator(C ACondition) {
  switch (ACondition) {
    case C::IGUAL:
      return "=";
    case C::MAIOR:
      return ">";
    case C::MAIOR_IGUAL:
      return ">=";
    case C::MENOR:
      return "<";
    case C::MENOR_IGUAL:
      return "<=";
    case C::DIFERENTE:
      return "<>";
    default:
      return "";
  }
}

std::string LikePattern(C ACondition, const std::string& AValue) {
  switch (ACondition) {
    case C::COMECE:
    case C::COMECE_NAO:
      return AValue + "%";
    case C::CONTENHA:
    case C::CONTENHA_NAO:
      return "%" + AValue + "%";
    default:
      return "%" + AValue;
  }
}

std::string Quoted(const std::string& AValue) {
  return "'" + boost::algorithm::replace_all_copy(AValue, "'", "''") + "'";
}

std::string Value(const TFilter& AFilter, std::size_t AIndex) {
  return AIndex < AFilter.Filters.size() ? AFilter.Filters[AIndex] : "";
}

// The value bound for the filter's single parameter.
std::string SingleValue(const TFilter& AFilter) {
  return IsLike(AFilter.Condition) ? LikePattern(AFilter.Condition, Value(AFilter, 0))
                                   : Value(AFilter, 0);
}

// "E.DATAE" -> "DATAE"; a name without "." as it is.
std::string AfterFirstDot(const std::string& AName) {
  const auto dot = AName.find('.');
  return dot == std::string::npos ? AName : AName.substr(dot + 1);
}

std::string WithoutFirstAnd(std::string AText) {
  boost::algorithm::replace_first(AText, " and", "");
  return AText;
}

bool IsDateLike(const std::string& AName) {
  const std::string lower = boost::algorithm::to_lower_copy(AName);
  for (const auto name : kDateLikeNames)
    if (lower.find(name) != std::string::npos) return true;
  return false;
}

std::string MonthName(const std::string& AValue) {
  int month = 1;
  const auto [end, error] = std::from_chars(AValue.data(), AValue.data() + AValue.size(), month);
  if (error != std::errc{} || end != AValue.data() + AValue.size()) month = 1;
  if (month < 1 || month > 12) return AValue;
  return std::string(kMonthNames[month - 1]);
}

std::string Join(const std::vector<std::string>& AValues, const std::string& ASeparator) {
  std::string result;
  for (const auto& value : AValues) result += (result.empty() ? "" : ASeparator) + value;
  return result;
}

}  // namespace

void TSQLHandler::CheckValues(const TFilter& AFilter) {
  const int needed = TCondicaoFiltroHelper::ValuesNeeded(AFilter.Condition);
  if (static_cast<int>(AFilter.Filters.size()) >= needed) return;
  const std::string subject =
      IsCommand(AFilter) ? "The command " + AFilter.FieldId : "The filter on " + AFilter.FieldName;
  throw EQueryParamsError(subject + " with the condition \"" +
                          TCondicaoFiltroHelper::ToCode(AFilter.Condition) + "\" needs " +
                          (needed == 2 ? "two values" : "a value"));
}

TSQLHandler& TSQLHandler::SetQuery(platform::TQuery* AQuery) {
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
  return *this;
}

IDataDictionary& TSQLHandler::DataDictionary() {
  if (!FDataDictionary) FDataDictionary = TDataDictionaryImpl::New();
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
    name = AText.substr(dot + 1, next == std::string::npos ? next : next - dot - 1);
  }
  return name + "_" + std::to_string(FMacroCount++);
}

std::string TSQLHandler::GetSQLCommand(const std::string& ACommandId) {
  return DataDictionary().GetCommandSQL(ACommandId);
}

// ---- Statement text ----

std::string TSQLHandler::ValueReference(const std::string& AParam,
                                        const std::string& AValue) const {
  return FInjectSQL ? Quoted(AValue) : ":" + AParam;
}

std::string TSQLHandler::ConditionText(const TFilter& AFilter) const {
  const C condition = AFilter.Condition;
  const std::string& field = AFilter.FieldName;
  const std::string& param = AFilter.MacroField;
  const bool nullLiteral = FInjectSQL && condition == C::IGUAL && AFilter.Filters.empty();
  const std::string reference = nullLiteral ? "null" : ValueReference(param, SingleValue(AFilter));

  if (condition == C::MES_IGUAL || condition == C::ANO_IGUAL) {
    const std::string part = condition == C::MES_IGUAL ? "month" : "year";
    return " and extract(" + part + " from " + field + ") = " + reference;
  }
  std::string tail;  // what follows the field, or replaces "?" in a command
  if (const std::string op = ComparisonOperator(condition); !op.empty()) {
    tail = " " + op + " " + reference;
  } else if (IsLike(condition)) {
    tail = " " + NotWord(condition) + " like " + reference;
  } else if (IsInterval(condition)) {
    tail = " " + NotWord(condition) + " between " +
           ValueReference("FIRST_VALUE_" + param, Value(AFilter, 0)) + " and " +
           ValueReference("SECOND_VALUE_" + param, Value(AFilter, 1));
  } else if (condition == C::NAO_NULO) {
    tail = " is not null";
  } else if (condition == C::NULO) {
    tail = " is null";
  }
  if (IsCommand(AFilter)) return " and " + boost::algorithm::replace_all_copy(field, "?", tail);
  const bool nullTest = condition == C::NAO_NULO || condition == C::NULO;
  return " and " + field + tail + (nullTest ? " " : "");
}

void TSQLHandler::PlaceCondition(const TFilter& AFilter, const std::string& AText) {
  platform::TQuery& query = Query();
  const bool opensWhere =
      boost::algorithm::trim_copy(TDataSetUtils::WhereAnd(query.Text())) == "where";
  if (AFilter.MacroSQL.empty()) {
    query.AddLine(opensWhere ? "where " + WithoutFirstAnd(AText) : AText);
    return;
  }
  const std::string current = query.MacroByName(AFilter.MacroSQL).Value;
  query.SetMacro(AFilter.MacroSQL, opensWhere && IsBlank(current)
                                       ? "where " + WithoutFirstAnd(AText)
                                       : current + AText);
}

void TSQLHandler::AppendText(const TFilter& AFilter, const std::string& AText) {
  platform::TQuery& query = Query();
  if (AFilter.MacroSQL.empty())
    query.AddLine(AText);
  else
    query.SetMacro(AFilter.MacroSQL, query.MacroByName(AFilter.MacroSQL).Value + AText);
}

void TSQLHandler::AddSet(const TFilter& AFilter) {
  const std::string notWord = NotWord(AFilter.Condition);
  std::string opening = " and " + AFilter.FieldName + " " + notWord + " in ( ";
  std::string closing = ")";
  if (IsCommand(AFilter)) {
    opening = boost::algorithm::trim_right_copy(
        " and " +
        boost::algorithm::replace_all_copy(AFilter.FieldName, "?", " " + notWord + " in (") + " ");
    // A command ending in its own bracket (a sub-select) keeps it after the value list.
    if (opening.ends_with(")")) {
      opening.pop_back();
      closing = "))";
    }
  }
  PlaceCondition(AFilter, opening);
  const std::string source = FInjectSQL ? "" : BindingSource(AFilter);
  for (std::size_t i = 0; i < AFilter.Filters.size(); ++i) {
    const std::string param = AFilter.MacroField + "_" + std::to_string(i);
    AppendText(AFilter, (i == 0 ? "" : ", ") + ValueReference(param, AFilter.Filters[i]));
    if (!FInjectSQL) BindFilterValue(param, source, std::nullopt, AFilter.Filters[i]);
  }
  AppendText(AFilter, closing);
}

// ---- Binding ----

std::string TSQLHandler::BindingSource(const TFilter& AFilter) {
  return IsCommand(AFilter) ? DataDictionary().GetCommandAttributeName(AFilter.FieldId)
                            : AFilter.FieldName;
}

void TSQLHandler::BindValues(const TFilter& AFilter) {
  const C condition = AFilter.Condition;
  const std::string& param = AFilter.MacroField;
  if (condition == C::NAO_NULO || condition == C::NULO) return;
  if (AFilter.Filters.empty()) {
    // A comparison with no value matches no row: its parameter is bound as NULL.
    if (Query().FindParam(param)) Query().SetParam(param, std::monostate{}, TFieldType::ftString);
    return;
  }
  const std::string source = BindingSource(AFilter);
  if (IsInterval(condition)) {
    BindFilterValue("FIRST_VALUE_" + param, source, std::nullopt, Value(AFilter, 0));
    BindFilterValue("SECOND_VALUE_" + param, source, std::nullopt, Value(AFilter, 1));
    return;
  }
  const bool byMonthOrYear = condition == C::MES_IGUAL || condition == C::ANO_IGUAL;
  BindFilterValue(param, source,
                  byMonthOrYear ? std::optional(TFieldType::ftInteger) : std::nullopt,
                  SingleValue(AFilter));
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
  if (AForcedType) return *AForcedType;
  const std::string name = ASourceName.find('.') == std::string::npos
                               ? ASourceName
                               : boost::algorithm::to_lower_copy(AfterFirstDot(ASourceName));
  platform::TQuery& query = Query();
  if (const auto* def = query.FindFieldDef(name)) return def->DataType;
  if (!IsDateLike(name) && (!query.Connection() || !FFindDataType)) return TFieldType::ftString;
  return LookUpFieldType(name);
}

TFieldType TSQLHandler::LookUpFieldType(const std::string& AName) {
  platform::TDbConnection* connection = Query().Connection();
  auto factory = TDataSetFactory::GetInstance(connection);
  const std::string driver = connection->DriverId();
  if (driver != "FB")
    throw std::runtime_error("[RequestParams] No implementation to get field type for " + driver);
  platform::TQuery& lookup = factory->NewQuery();
  lookup.SQL({kFirebirdFieldType});
  lookup.SetParam("nome_coluna", boost::algorithm::to_upper_copy(AName), TFieldType::ftString);
  lookup.Open();
  if (lookup.Eof())
    throw std::runtime_error("[RequestParams] No field was find in database with the name " +
                             AName);
  const std::string typeName =
      boost::algorithm::trim_copy(TDataSetUtils::AsString(lookup.FieldValue("data_type")));
  lookup.Next();
  if (!lookup.Eof()) return TFieldType::ftString;  // same name, several types
  const TFieldType type = platform::FieldTypeFromName(typeName);
  return type == TFieldType::ftUnknown ? TFieldType::ftString : type;
}

// ---- Description ----

void TSQLHandler::Describe(const TFilter& AFilter) {
  const C condition = AFilter.Condition;
  const bool command = IsCommand(AFilter);
  const std::string what =
      command ? DataDictionary().GetCommandDescription(AFilter.FieldId)
              : DataDictionary().GetAttributeDescription(AfterFirstDot(AFilter.FieldName));
  const std::string no = TCondicaoFiltroHelper::IsNegated(condition) ? "não " : "";
  const std::string first = Value(AFilter, 0);
  std::string fragment;
  switch (condition) {
    case C::IGUAL:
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
      fragment = "Mês da data de " + what + " igual a " + MonthName(first);
      break;
    case C::ANO_IGUAL:
      fragment = "Ano da data de " + what + " igual a " + first;
      break;
  }
  if (!FFilterDescription.empty()) FFilterDescription += ", ";
  FFilterDescription += fragment;
}

// ---- Entry points ----

void TSQLHandler::AddFilter(TFilter AFilter) {
  CheckValues(AFilter);
  if (IsBlank(AFilter.MacroSQL) && Query().HasMacro("filters")) AFilter.SetMacroSQL("filters");
  if (IsSet(AFilter.Condition)) {
    AddSet(AFilter);
  } else {
    PlaceCondition(AFilter, ConditionText(AFilter));
    if (!FInjectSQL) BindValues(AFilter);
  }
  if (FGenerateFilterDescription && !FInjectSQL) Describe(AFilter);
}

void TSQLHandler::AddOrdenation(const TOrdenation& AOrdenation) {
  platform::TQuery& query = Query();
  const bool withDirection = !IsBlank(AOrdenation.Ordenation);
  if (query.HasMacro("sort")) {
    std::string value = query.MacroByName("sort").Value;
    value = boost::algorithm::icontains(value, "order by") ? value + ", " + AOrdenation.FieldName
                                                           : "order by " + AOrdenation.FieldName;
    if (withDirection) value += " " + AOrdenation.Ordenation;
    query.SetMacro("sort", value);
    return;
  }
  query.AddLine(boost::algorithm::icontains(query.Text(), "order by")
                    ? ", " + AOrdenation.FieldName
                    : "order by " + AOrdenation.FieldName);
  if (withDirection) query.AddLine(" " + AOrdenation.Ordenation);
}

}  // namespace vorn
