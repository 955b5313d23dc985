#include "List.Request.h"

#include "Request.Params.Error.h"
#include "Request.Params.Reference.h"
#include "SimNao.Types.h"
#include "Text.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <unordered_map>

namespace vorn {
namespace {

using C = TCondicaoFiltro;

[[noreturn]] void Reject(const std::string& AWhat, const std::string& AParam,
                         std::string_view AEntry) {
  constexpr std::size_t kShown = 80;
  const std::string shown =
      AEntry.size() > kShown ? std::string(AEntry.substr(0, kShown)) + "..." : std::string(AEntry);
  throw EQueryParamsError(AWhat + " in \"" + AParam + "\": \"" + shown + "\"");
}

// Fewer values than the condition needs (one, two for an interval, none for IGUAL, NULO and
// NAO_NULO) fail the request.
void CheckValues(const TFilter& AFilter) {
  const int needed = TCondicaoFiltroHelper::ValuesNeeded(AFilter.Condition);
  if (static_cast<int>(AFilter.Filters.size()) >= needed) return;
  const std::string subject = AFilter.FieldId.empty() ? "The filter on " + AFilter.FieldName
                                                      : "The command " + AFilter.FieldId;
  throw EQueryParamsError(subject + " with the condition \"" +
                          TCondicaoFiltroHelper::ToCode(AFilter.Condition) + "\" needs " +
                          (needed == 2 ? "two values" : "a value"));
}

// A filter of the parts "reference-or-id,code,value,value...".
TFilter FilterOf(const std::vector<std::string_view>& AParts) {
  TFilter filter;
  filter.Condition = AParts.size() > 1 ? TCondicaoFiltroHelper::FromCode(AParts[1]) : C::IGUAL;
  for (std::size_t i = 2; i < AParts.size(); ++i) filter.Filters.emplace_back(AParts[i]);
  return filter;
}

// A pair "x,ge,v" and "x,le,v" (in either order) becomes the single entry "x,eq,v", appended at
// the end. Only the inclusive bounds merge: "x,gt,v" with "x,lt,v" match no row and stay so. An
// entry's partner is the first entry of the partner's text not yet merged.
std::vector<std::string> MergeBounds(const std::vector<std::string_view>& AEntries) {
  struct TSameText {
    std::vector<std::size_t> At;  // the entries of one text, in order
    std::size_t First = 0;        // those before it are merged already
  };
  std::unordered_map<std::string_view, TSameText> byText;
  for (std::size_t i = 0; i < AEntries.size(); ++i) byText[AEntries[i]].At.push_back(i);
  std::vector<bool> removed(AEntries.size(), false);
  std::vector<std::string> merged;
  for (std::size_t i = 0; i < AEntries.size(); ++i) {
    if (removed[i]) continue;
    const auto parts = platform::Split(AEntries[i], ',');
    if (parts.size() < 3 || (parts[1] != "ge" && parts[1] != "le")) continue;
    const std::string field(parts[0]), value(parts[2]);
    // The partner's operator differs from this entry's, so it is never the entry itself.
    const auto found =
        byText.find(platform::Join({field, parts[1] == "ge" ? "le" : "ge", value}, ","));
    if (found == byText.end()) continue;
    TSameText& partners = found->second;
    while (partners.First < partners.At.size() && removed[partners.At[partners.First]])
      ++partners.First;
    if (partners.First == partners.At.size()) continue;
    removed[i] = removed[partners.At[partners.First]] = true;
    merged.push_back(platform::Join({field, "eq", value}, ","));
  }
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < AEntries.size(); ++i)
    if (!removed[i]) kept.emplace_back(AEntries[i]);
  kept.insert(kept.end(), std::make_move_iterator(merged.begin()),
              std::make_move_iterator(merged.end()));
  return kept;
}

// "limit" and "offset" as integers; a blank, absent or unreadable one gives the default.
int IntegerOr(const std::string* AText, int ADefault) {
  if (!AText) return ADefault;
  return platform::ParseWholeNumber<int>(platform::Trim(*AText)).value_or(ADefault);
}

const std::string* Param(const TQueryParams& AParams, const std::string& AName) {
  const auto found = AParams.find(AName);
  return found == AParams.end() ? nullptr : &found->second;
}

// An empty parameter holds no entry at all, not one empty entry.
std::vector<std::string_view> Entries(const std::string* AValue) {
  if (!AValue || AValue->empty()) return {};
  return platform::Split(*AValue, ';');
}

std::vector<TFilter> ParseFields(const std::string* AValue) {
  const auto entries = Entries(AValue);
  for (const auto& entry : entries)
    if (!IsFieldReference(entry.substr(0, entry.find(','))))
      Reject("Invalid field reference", "fields", entry);
  std::vector<TFilter> filters;
  for (const auto& entry : MergeBounds(entries)) {
    const auto parts = platform::Split(entry, ',');
    TFilter filter = FilterOf(parts);
    filter.FieldName = parts[0];
    CheckValues(filter);
    filters.push_back(std::move(filter));
  }
  return filters;
}

std::vector<TFilter> ParseCommands(const std::string* AValue) {
  std::vector<TFilter> filters;
  for (const auto entry : Entries(AValue)) {
    const auto parts = platform::Split(entry, ',');
    if (platform::IsBlank(parts[0])) Reject("Blank command id", "commands", entry);
    TFilter filter = FilterOf(parts);
    filter.FieldId = parts[0];
    CheckValues(filter);
    filters.push_back(std::move(filter));
  }
  return filters;
}

std::vector<TOrdenation> ParseSort(const std::string* AValue) {
  std::vector<TOrdenation> ordenations;
  for (const auto entry : Entries(AValue)) {
    if (platform::IsBlank(entry)) continue;
    TOrdenation ordenation;
    const auto parts = platform::Split(entry, ',');
    if (entry.find(",asc") != std::string::npos || entry.find(",desc") != std::string::npos) {
      if (!IsFieldReference(parts.front())) Reject("Invalid sort field", "sort", entry);
      if (parts.back() != "asc" && parts.back() != "desc")
        Reject("Invalid sort direction", "sort", entry);
      ordenation.FieldName = parts.front();
      ordenation.Ordenation = parts.back();
    } else {
      if (!std::all_of(parts.begin(), parts.end(), IsOrderingItem))
        Reject("Invalid sort item", "sort", entry);
      ordenation.FieldName = entry;
    }
    ordenations.push_back(std::move(ordenation));
  }
  return ordenations;
}

// None when "ignore-pagination" says so ("S"); otherwise "limit" rows (50 by default) after
// "offset" ones (none by default).
std::optional<TListWindow> WindowOf(const TQueryParams& AParams) {
  const std::string* ignore = Param(AParams, "ignore-pagination");
  if (ignore && !platform::IsBlank(*ignore) && TSimNaoHelper::FromString(*ignore) == TSimNao::Sim)
    return std::nullopt;
  const TListWindow defaults;
  return TListWindow{.Offset = IntegerOr(Param(AParams, "offset"), defaults.Offset),
                     .Limit = IntegerOr(Param(AParams, "limit"), defaults.Limit)};
}

}  // namespace

TListRequest ParseListRequest(const TQueryParams& AParams, bool APaging) {
  TListRequest request;
  request.Fields = ParseFields(Param(AParams, "fields"));
  request.Commands = ParseCommands(Param(AParams, "commands"));
  request.Sort = ParseSort(Param(AParams, "sort"));
  if (APaging) request.Window = WindowOf(AParams);
  request.GenerateFilterDescription = Param(AParams, "x-generate-filter-description") != nullptr;
  request.FindDataType = Param(AParams, "x-find-data-type") != nullptr;
  return request;
}

}  // namespace vorn
