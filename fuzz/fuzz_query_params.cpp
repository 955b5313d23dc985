// The list-parameter grammar ("fields", "commands", "sort", "limit", "offset") parsed and planned
// on a small commitment list of the target's own. Rejections (EQueryParamsError) are fine; crashes
// and undefined behaviour are not, and caller values must only ever become bound parameters, never
// statement text.

#include "FuzzInput.h"
#include "FuzzLists.h"
#include "List.Lookups.h"
#include "List.Plan.h"
#include "Request.Params.Error.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vorn;

// Ends in a WHERE clause, with declared fields of several types so that typed conversions run.
const std::vector<std::string> kLines{
    "select E.PKEMP, E.NEMPG, cast(E.DATAE as date) as DT_EMP, E.VADEM, F.NOME",
    "from DESPES E",
    "left join DESFOR F on F.CODIF = E.CODIF",
    "where coalesce(E.REFORCO, 'N') <> 'S'",
};

// Bytes the plan itself may write into statement text: identifiers, references, operators,
// placeholders, blanks. A caller value leaking into the text shows as any other byte.
bool WrittenByHandler(unsigned char AByte) {
  if (std::isalnum(AByte)) return true;
  switch (AByte) {
    case '_':
    case '$':
    case '.':
    case ',':
    case ':':
    case '(':
    case ')':
    case '=':
    case '<':
    case '>':
    case '?':
    case ' ':
    case '\t':
    case '\n':
      return true;
    default:
      return false;
  }
}

std::array<std::size_t, 256> ForeignBytes(const std::string& AText) {
  std::array<std::size_t, 256> counts{};
  for (unsigned char c : AText)
    if (!WrittenByHandler(c)) ++counts[c];
  return counts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
  static const char* const kNames[] = {"fields", "commands", "sort", "limit", "offset"};
  const auto pieces = fuzz::Pieces(AData, ASize, std::size(kNames));
  TQueryParams params;
  for (std::size_t i = 0; i < pieces.size(); ++i) params[kNames[i]] = pieces[i];

  // The design is the same for every input: its own bytes are counted once.
  static const auto before = [] {
    std::string text;
    for (const auto& line : kLines) text += line + "\n";
    return ForeignBytes(text);
  }();
  std::string text;
  try {
    TPlanLookups lookups =
        RememberingLookups([] { return std::make_shared<fuzz::TDictionaryStandIn>(); }, {});
    text = PlanList({kLines, fuzz::ListFields(), {}}, ParseListRequest(params, true), lookups)
               .Statement.Text;
  } catch (const EQueryParamsError&) {
    return 0;
  } catch (const std::exception&) {
    return 0;
  }
  if (ForeignBytes(text) != before) {
    std::fprintf(stderr, "a caller value reached the statement text:\n%s\n", text.c_str());
    std::abort();
  }
  return 0;
}
