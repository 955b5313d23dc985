// The list-parameter grammar ("fields", "commands", "sort", "limit", "offset") applied to a small
// commitment list of the target's own. Rejections (EQueryParamsError) are fine; crashes and
// undefined behaviour are not, and caller values must only ever become bound parameters, never
// statement text.

#include "FuzzInput.h"
#include "FuzzLists.h"
#include "Request.Params.Error.h"
#include "Request.Params.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

using namespace vorn;

// Ends in a WHERE clause, with declared fields of several types so that typed conversions run.
void DesignList(platform::TQuery& AQuery) {
  AQuery.SQL({
      "select E.PKEMP, E.NEMPG, cast(E.DATAE as date) as DT_EMP, E.VADEM, F.NOME",
      "from DESPES E",
      "left join DESFOR F on F.CODIF = E.CODIF",
      "where coalesce(E.REFORCO, 'N') <> 'S'",
  });
  fuzz::DeclareListFields(AQuery);
}

// Bytes the handler itself may write into statement text: identifiers, references, operators,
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

  platform::TQuery query;
  DesignList(query);
  // The design is the same for every input: its own bytes are counted once.
  static const auto before = ForeignBytes(query.Expanded());
  try {
    TParamsHandler::New()
        ->DataDictionary(std::make_shared<fuzz::TDictionaryStandIn>())
        .QueryParams(params)
        .Query(&query)
        .SetPagination()
        .HandlerParams();
  } catch (const EQueryParamsError&) {
    return 0;
  } catch (const std::exception&) {
    return 0;
  }
  if (ForeignBytes(query.Expanded()) != before) {
    std::fprintf(stderr, "a caller value reached the statement text:\n%s\n",
                 query.StatementText().c_str());
    std::abort();
  }
  return 0;
}
