/*
 * Turns the list parameters of a request into filters, orderings and a fetch window on a query.
 * Each list passes two stages: a Parse method splits it at ";" and ",", checks the entries and
 * builds records without touching the query, then an Apply method names their macros and hands
 * them to FSQLHandler, which changes the statement. HandlerParams finishes all three parses before
 * the first Apply, so a bad sort entry leaves the filters unapplied too. The query and the
 * parameters must be set before the handler methods are called; an absent list is skipped, but
 * work that needs a missing query throws.
 */
#include "Request.Params.h"

#include "Request.Params.Error.h"
#include "Request.Params.Reference.h"
#include "SimNao.Types.h"
#include "Text.h"

#include <boost/algorithm/string/trim.hpp>

#include <algorithm>
#include <charconv>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

namespace vorn {
namespace {

using C = TCondicaoFiltro;

// Used for the window when "limit" is absent, blank or not an integer.
constexpr int kPageSize = 50;

// Every separator counts, so "a;" gives "a" and ""; an empty text gives no part at all.
std::vector<std::string> Split(const std::string& AText, char ASeparator) {
  std::vector<std::string> parts;
  if (AText.empty()) return parts;
  for (std::size_t from = 0;;) {
    const auto at = AText.find(ASeparator, from);
    // After the last separator, npos as the length takes the rest of the text, which may be empty.
    parts.push_back(AText.substr(from, at == std::string::npos ? at : at - from));
    if (at == std::string::npos) return parts;
    from = at + 1;
  }
}

std::string Join(const std::vector<std::string>& AParts) {
  std::string text;
  for (std::size_t i = 0; i < AParts.size(); ++i) text += (i ? "," : "") + AParts[i];
  return text;
}

// Shows at most the first 80 bytes of the entry, so the message stays short however long the
// parameter is.
[[noreturn]] void Reject(const std::string& AWhat, const std::string& AParam,
                         const std::string& AEntry) {
  constexpr std::size_t kShown = 80;
  const std::string shown = AEntry.size() > kShown ? AEntry.substr(0, kShown) + "..." : AEntry;
  throw EQueryParamsError(AWhat + " in \"" + AParam + "\": \"" + shown + "\"");
}

// A filter of the parts "reference-or-id,code,value,value...".
TFilter FilterOf(const std::vector<std::string>& AParts) {
  // An entry without a code means equality, and one without values leaves Filters empty, which
  // CheckValues judges later. "x,ge,5" gives the value "5"; "x,ge," gives one empty value, not
  // none. The caller fills in the field or command id.
  TFilter filter;
  filter.Condition = AParts.size() > 1 ? TCondicaoFiltroHelper::FromCode(AParts[1]) : C::IGUAL;
  if (AParts.size() > 2) filter.Filters.assign(AParts.begin() + 2, AParts.end());
  return filter;
}

// A pair "x,ge,v" and "x,le,v" (in either order) becomes the single entry "x,eq,v", appended at
// the end. Only the inclusive bounds merge: "x,gt,v" with "x,lt,v" match no row and stay so. An
// entry's partner is the first entry of the partner's text not yet merged.
std::vector<std::string> MergeBounds(const std::vector<std::string>& AEntries) {
  struct TSameText {
    std::vector<std::size_t> At;  // the entries of one text, in order
    std::size_t First = 0;        // those before it are merged already
  };
  // The keys are views into AEntries, which must not change while the map is in use. The index
  // finds a partner without scanning the list again for each entry.
  std::unordered_map<std::string_view, TSameText> byText;
  for (std::size_t i = 0; i < AEntries.size(); ++i) byText[AEntries[i]].At.push_back(i);
  std::vector<bool> removed(AEntries.size(), false);
  std::vector<std::string> merged;
  for (std::size_t i = 0; i < AEntries.size(); ++i) {
    if (removed[i]) continue;
    const auto parts = Split(AEntries[i], ',');
    if (parts.size() < 3 || (parts[1] != "ge" && parts[1] != "le")) continue;
    // The partner's operator differs from this entry's, so it is never the entry itself.
    const auto found = byText.find(Join({parts[0], parts[1] == "ge" ? "le" : "ge", parts[2]}));
    if (found == byText.end()) continue;
    TSameText& partners = found->second;
    // First only moves forward, so long runs of equal entries are not walked again. For
    // "x,ge,5;x,ge,5;x,le,5" the first entry takes the only partner; the second finds none left,
    // and the result is "x,ge,5;x,eq,5".
    while (partners.First < partners.At.size() && removed[partners.At[partners.First]])
      ++partners.First;
    if (partners.First == partners.At.size()) continue;
    // Marking both keeps the partner from being merged again when the loop reaches it.
    removed[i] = removed[partners.At[partners.First]] = true;
    merged.push_back(Join({parts[0], "eq", parts[2]}));
  }
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < AEntries.size(); ++i)
    if (!removed[i]) kept.push_back(AEntries[i]);
  kept.insert(kept.end(), std::make_move_iterator(merged.begin()),
              std::make_move_iterator(merged.end()));
  return kept;
}

// "limit" and "offset" as integers; anything else gives the default.
int IntegerOr(const std::string& AText, int ADefault) {
  // Blanks around the number are dropped, but the rest must be an integer that fits: " 20 " gives
  // 20, while "20x", "+20" and "99999999999" give the default.
  const std::string text = boost::algorithm::trim_copy(AText);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} && end == text.data() + text.size() && !text.empty() ? value
                                                                                   : ADefault;
}

}  // namespace

IParamsHandlerPtr TParamsHandler::New() {
  return std::make_shared<TParamsHandler>();
}

IParamsHandler& TParamsHandler::Query(platform::TQuery* AQuery) {
  // The query is borrowed, not owned, so it must outlive its use by this handler.
  FQuery = AQuery;
  return *this;
}

IParamsHandler& TParamsHandler::QueryParams(const TQueryParams& AQueryParams) {
  // The map is copied, so the caller's own may change or go away afterwards.
  FQueryParams = AQueryParams;
  return *this;
}

IParamsHandler& TParamsHandler::Sources(TDataSources& ASources) {
  FSQLHandler.SetSources(&ASources);
  return *this;
}

IParamsHandler& TParamsHandler::DataDictionary(IDataDictionaryPtr ADataDictionary) {
  FSQLHandler.SetDataDictionary(std::move(ADataDictionary));
  return *this;
}

std::string TParamsHandler::GetFilterDescription() const {
  return FSQLHandler.GetFilterDescription();
}

platform::TQuery& TParamsHandler::Open() {
  TheQuery().Open();
  return TheQuery();
}

// Null means the parameter is absent; a present but empty one gives a pointer to an empty string.
// The pointer refers into FQueryParams and should not be kept across a call of QueryParams.
const std::string* TParamsHandler::Param(const std::string& AName) const {
  const auto found = FQueryParams.find(AName);
  return found == FQueryParams.end() ? nullptr : &found->second;
}

platform::TQuery& TParamsHandler::TheQuery() const {
  if (!FQuery) throw std::logic_error("The parameter handler has no query");
  return *FQuery;
}

// A switch is on when its parameter is present, whatever its value, and off again when it is
// absent. This has to run before AddFilters, which works by these settings.
void TParamsHandler::ReadSwitches() {
  FSQLHandler.SetGenerateFilterDescription(Param("x-generate-filter-description") != nullptr);
  FSQLHandler.SetFindDataType(Param("x-find-data-type") != nullptr);
}

// ---- Paging ----

IParamsHandler& TParamsHandler::SetPagination() {
  const std::string* ignore = Param("ignore-pagination");
  // The fetch options stay as they were in this case, and no query is needed.
  if (ignore && !platform::IsBlank(*ignore) && TSimNaoHelper::FromString(*ignore) == TSimNao::Sim)
    return *this;
  platform::TFetchOptions& options = TheQuery().FetchOptions();
  // The defaults are set first, so a window left on the query by an earlier call does not survive
  // when "limit" or "offset" is missing.
  options.RecsMax = options.RowsetSize = kPageSize;
  options.RecsSkip = 0;
  if (const std::string* limit = Param("limit"); limit && !platform::IsBlank(*limit))
    options.RecsMax = options.RowsetSize = IntegerOr(*limit, kPageSize);
  if (const std::string* offset = Param("offset"); offset && !platform::IsBlank(*offset))
    options.RecsSkip = IntegerOr(*offset, 0);
  return *this;
}

// ---- Reading entries (no statement text is touched here) ----

std::vector<TFilter> TParamsHandler::ParseFields(const std::string& AName) const {
  const std::string* value = Param(AName);
  if (!value) return {};
  const auto entries = Split(*value, ';');
  // The check runs over the entries as received, before MergeBounds, so an error quotes what the
  // caller sent and not a merged "eq" entry.
  for (const auto& entry : entries)
    if (!IsFieldReference(entry.substr(0, entry.find(','))))
      Reject("Invalid field reference", AName, entry);
  std::vector<TFilter> filters;
  for (const auto& entry : MergeBounds(entries)) {
    const auto parts = Split(entry, ',');
    TFilter filter = FilterOf(parts);
    // MacroField holds the plain reference for now; ApplyFields replaces it with the numbered
    // name.
    filter.FieldName = filter.MacroField = parts[0];
    TSQLHandler::CheckValues(filter);
    filters.push_back(std::move(filter));
  }
  return filters;
}

std::vector<TFilter> TParamsHandler::ParseCommands(const std::string& AName) const {
  const std::string* value = Param(AName);
  if (!value) return {};
  std::vector<TFilter> filters;
  for (const auto& entry : Split(*value, ';')) {
    const auto parts = Split(entry, ',');
    // An empty entry splits into no parts, so that test must come before parts[0]. A trailing ";"
    // is therefore rejected here: "12;" gives "12" and an empty entry.
    if (parts.empty() || platform::IsBlank(parts[0])) Reject("Blank command id", AName, entry);
    TFilter filter = FilterOf(parts);
    filter.FieldId = parts[0];
    // Commands all start from the same name; the number added by GetMacroName keeps their macros
    // apart.
    filter.MacroField = "COMMAND";
    TSQLHandler::CheckValues(filter);
    filters.push_back(std::move(filter));
  }
  return filters;
}

std::vector<TOrdenation> TParamsHandler::ParseSort(const std::string& AName) const {
  const std::string* value = Param(AName);
  if (!value) return {};
  std::vector<TOrdenation> ordenations;
  for (const auto& entry : Split(*value, ';')) {
    // Unlike in the command list, blank entries are passed over, so a trailing ";" does no harm.
    if (platform::IsBlank(entry)) continue;
    TOrdenation ordenation;
    const auto parts = Split(entry, ',');
    // An entry with a direction takes its first part as the field, and its last must be exactly
    // "asc" or "desc": "E.DATAE,descending" comes in here because it contains ",desc", and is then
    // rejected.
    if (entry.find(",asc") != std::string::npos || entry.find(",desc") != std::string::npos) {
      if (!IsFieldReference(parts.front())) Reject("Invalid sort field", AName, entry);
      if (parts.back() != "asc" && parts.back() != "desc")
        Reject("Invalid sort direction", AName, entry);
      ordenation.FieldName = ordenation.MacroField = parts.front();
      ordenation.Ordenation = parts.back();
    } else {
      // Without a direction the whole entry, commas included, becomes the ordering, so every part
      // has to pass the check.
      if (!std::all_of(parts.begin(), parts.end(), IsOrderingItem))
        Reject("Invalid sort item", AName, entry);
      ordenation.FieldName = entry;
      ordenation.MacroField = entry;
      // Drops the characters that separate or wrap items, so "A,B" gives the macro name "AB"
      // before numbering.
      std::erase_if(ordenation.MacroField,
                    [](char c) { return c == ',' || c == '\'' || c == '(' || c == ')'; });
    }
    ordenations.push_back(std::move(ordenation));
  }
  return ordenations;
}

// ---- Applying entries ----

void TParamsHandler::ApplyFields(std::vector<TFilter> AFilters) {
  // Two filters on one column get different names, because the handler's counter moves on with
  // each call. An empty list never asks for the query.
  for (auto& filter : AFilters) filter.MacroField = FSQLHandler.GetMacroName(filter.MacroField);
  if (!AFilters.empty()) FSQLHandler.SetQuery(&TheQuery()).AddFilters(std::move(AFilters));
}

void TParamsHandler::ApplyCommands(std::vector<TFilter> AFilters) {
  for (auto& filter : AFilters) {
    // Command texts are all fetched before AddFilters runs, so a failed lookup leaves this list
    // wholly unapplied.
    filter.FieldName = FSQLHandler.GetSQLCommand(filter.FieldId);
    filter.MacroField = FSQLHandler.GetMacroName(filter.MacroField);
  }
  if (!AFilters.empty()) FSQLHandler.SetQuery(&TheQuery()).AddFilters(std::move(AFilters));
}

void TParamsHandler::ApplySort(std::vector<TOrdenation> AOrdenations) {
  for (auto& ordenation : AOrdenations)
    ordenation.MacroField = FSQLHandler.GetMacroName(ordenation.MacroField);
  if (!AOrdenations.empty()) FSQLHandler.SetQuery(&TheQuery()).AddOrdenations(AOrdenations);
}

IParamsHandler& TParamsHandler::HandlerParamsFields(const std::string& AName) {
  if (!Param(AName)) return *this;
  ReadSwitches();
  ApplyFields(ParseFields(AName));
  return *this;
}

IParamsHandler& TParamsHandler::HandlerParamsCommands(const std::string& AName) {
  if (!Param(AName)) return *this;
  ReadSwitches();
  ApplyCommands(ParseCommands(AName));
  return *this;
}

IParamsHandler& TParamsHandler::HandlerParamsSort(const std::string& AName) {
  if (!Param(AName)) return *this;
  ReadSwitches();
  ApplySort(ParseSort(AName));
  return *this;
}

IParamsHandler& TParamsHandler::HandlerParams(const TSortedCallback& ACallback) {
  auto fields = ParseFields("fields");
  auto commands = ParseCommands("commands");
  auto ordenations = ParseSort("sort");
  ReadSwitches();
  ApplyFields(std::move(fields));
  ApplyCommands(std::move(commands));
  // The callback sees the statement with the filters in place and the ordering still to come, so
  // conditions it appends stand ahead of any ordering lines.
  if (ACallback) ACallback(FQueryParams, TheQuery());
  ApplySort(std::move(ordenations));
  return *this;
}

}  // namespace vorn
