// Many list entries at once: a count (1, 2, 4, ... 32, from the first byte) and templates of
// "fields", "commands" and "sort" (the following lines), each template repeated that many times
// with "#" standing for the repetition's number, applied to a commitment list of the target's own
// whose conditions and ordering go onto lines or into macros (the second byte's lowest bit).
// Rejections are fine. Once a statement is planned, every placeholder of it but the design's own
// is bound and names a parameter of its own: as many bindings as such placeholders.

#include "Db.SqlText.h"
#include "FuzzInput.h"
#include "FuzzLists.h"
#include "List.Lookups.h"
#include "List.Plan.h"
#include "Text.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

using namespace vorn;

// The list as designed, with a parameter of its own that the route binds.
const std::vector<std::string> kMacroLines{
    "select E.PKEMP, E.NEMPG, cast(E.DATAE as date) as DT_EMP, E.VADEM, F.NOME",
    "from DESPES E left join DESFOR F on F.CODIF = E.CODIF",
    "where E.ANO = :ANO !filters",
    "!sort",
};
const std::vector<std::string> kPlainLines{
    "select E.PKEMP, E.NEMPG, cast(E.DATAE as date) as DT_EMP, E.VADEM, F.NOME",
    "from DESPES E left join DESFOR F on F.CODIF = E.CODIF",
    "where E.ANO = :ANO",
};

TListDesign DesignList(bool AMacros) {
  if (AMacros) return {kMacroLines, fuzz::ListFields(), {}};
  return {kPlainLines, fuzz::ListFields(), {.ConditionsFollowWithAnd = true}};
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

[[noreturn]] void Fail(const std::string& AWhat, const platform::TStatement& AStatement) {
  std::fprintf(stderr, "%s in:\n%s\n", AWhat.c_str(), AStatement.Text.c_str());
  std::abort();
}

void CheckBinding(const platform::TStatement& AStatement) {
  const auto markers = platform::FindSqlMarkers(AStatement.Text, ':');
  std::unordered_set<std::string> names;
  for (const auto& marker : markers)
    if (!names.insert(platform::Upper(marker.Name)).second)
      Fail("placeholder :" + marker.Name + " written twice", AStatement);
  names.erase("ANO");  // the route's own
  std::unordered_set<std::string> bound;
  for (const auto& binding : AStatement.Bindings)
    if (!bound.insert(platform::Upper(binding.Name)).second)
      Fail(":" + binding.Name + " bound twice", AStatement);
  if (bound != names) Fail("as many bindings as placeholders expected", AStatement);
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

  platform::TStatement statement;
  try {
    TPlanLookups lookups =
        RememberingLookups([] { return std::make_shared<fuzz::TDictionaryStandIn>(); }, {});
    statement = PlanList(DesignList(macros), ParseListRequest(params, false), lookups).Statement;
  } catch (const std::exception&) {
    return 0;  // a refused entry, a value its column cannot read, a command without "?"
  }
  CheckBinding(statement);
  return 0;
}
