// Many list entries at once: a count (1, 2, 4, ... 32, from the first byte) and templates of
// "fields", "commands" and "sort" (the following lines), each template repeated that many times
// with "#" standing for the repetition's number, applied to a commitment list of the target's own
// whose conditions and ordering go onto lines or into macros (the second byte's lowest bit).
// Rejections are fine. Once the handler accepts, every placeholder of the statement is bound and
// names a parameter of its own: as many parameters as placeholders, each assigned.

#include "Db.SqlText.h"
#include "FuzzInput.h"
#include "FuzzLists.h"
#include "Request.Params.h"
#include "Text.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <unordered_set>

namespace {

using namespace vorn;

// The list as designed, with a parameter of its own bound before the handler runs.
void DesignList(platform::TQuery& AQuery, bool AMacros) {
  if (AMacros) {
    AQuery.SQL({
        "select E.PKEMP, E.NEMPG, cast(E.DATAE as date) as DT_EMP, E.VADEM, F.NOME",
        "from DESPES E left join DESFOR F on F.CODIF = E.CODIF",
        "where E.ANO = :ANO !filters",
        "!sort",
    });
  } else {
    AQuery.SQL({
        "select E.PKEMP, E.NEMPG, cast(E.DATAE as date) as DT_EMP, E.VADEM, F.NOME",
        "from DESPES E left join DESFOR F on F.CODIF = E.CODIF",
        "where E.ANO = :ANO",
    });
    AQuery.Slots({.ConditionsFollowWithAnd = true});
  }
  fuzz::DeclareListFields(AQuery);
  AQuery.SetParam("ANO", std::int32_t{2024}, platform::TFieldType::ftInteger);
}

// ATemplate ACount times, joined with ";", "#" replaced by the repetition's number; no longer than
// the 16 KiB a request's head holds.
std::string Repeated(const std::string& ATemplate, int ACount) {
  constexpr std::size_t kMaxLength = 16 * 1024;
  std::string value;
  for (int i = 0; i < ACount && value.size() < kMaxLength; ++i) {
    if (i) value += ';';
    for (const char c : ATemplate) {
      if (c == '#')
        value += std::to_string(i);
      else
        value += c;
    }
  }
  return value;
}

[[noreturn]] void Fail(const char* AWhat, const platform::TQuery& AQuery) {
  std::fprintf(stderr, "%s in:\n%s\n", AWhat, AQuery.Expanded().c_str());
  std::abort();
}

void CheckBinding(const platform::TQuery& AQuery) {
  const auto markers = platform::FindSqlMarkers(AQuery.Expanded(), ':');
  std::unordered_set<std::string> names;
  for (const auto& marker : markers)
    if (!names.insert(platform::Upper(marker.Name)).second)
      Fail(("placeholder :" + marker.Name + " written twice").c_str(), AQuery);
  const auto& params = AQuery.Params();
  if (params.size() != markers.size()) Fail("as many parameters as placeholders expected", AQuery);
  for (const auto& param : params)
    if (!param.Assigned) Fail((":" + param.Name + " left unbound").c_str(), AQuery);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
  if (ASize < 2) return 0;
  // Powers of two: every size is reached as often, and the average input stays quick. Up to 32
  // repetitions number entries with one and two digits; more only costs time.
  const int count = 1 << (AData[0] % 6);
  const bool macros = (AData[1] & 1) != 0;
  static const char* const kNames[] = {"fields", "commands", "sort"};
  const auto templates = fuzz::Pieces(AData + 2, ASize - 2, std::size(kNames));
  TQueryParams params;
  for (std::size_t i = 0; i < templates.size(); ++i)
    params[kNames[i]] = Repeated(templates[i], count);

  platform::TQuery query;
  DesignList(query, macros);
  try {
    TParamsHandler::New()
        ->DataDictionary(std::make_shared<fuzz::TDictionaryStandIn>())
        .QueryParams(params)
        .Query(&query)
        .HandlerParams();
  } catch (const std::exception&) {
    return 0;  // a refused entry, a value its column cannot read, a command without "?"
  }
  CheckBinding(query);
  return 0;
}
