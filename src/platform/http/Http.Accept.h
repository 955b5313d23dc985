#pragma once
// Content negotiation by the request's Accept header: which of the media types a route can send
// the client takes best.

#include "Http.Types.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace vorn::platform {

// The index in AOffered (media types as "type/subtype", the route's preference first) of the one
// that AAccept (the Accept values joined by ",") takes best: the highest q-value above 0, the
// earlier of equal ones. A type's q-value is that of the most specific range naming it
// ("text/csv", else "text/*", else "*/*"), 0 when none does; names are compared without regard to
// case and media-type parameters other than q are not looked at. An element that is no media range
// or whose q-value is malformed counts as absent, and an Accept with no element left (no header
// at all, an empty one) takes the first offered type. nullopt when it takes none of them.
std::optional<std::size_t> PreferredMediaType(std::string_view AAccept,
                                              const std::vector<std::string_view>& AOffered);
// The same for the request's Accept headers.
std::optional<std::size_t> PreferredMediaType(const THttpRequest& ARequest,
                                              const std::vector<std::string_view>& AOffered);

// A q-value in thousandths: "0", "0.5", "1", "1.000"; nullopt for anything else ("2", "0.1234",
// "-1", "", "abc").
std::optional<int> QValue(std::string_view AText);

// One element of an Accept-style list ("gzip;q=0.5", "text/csv; q=1"): its name, trimmed, and its
// q-value (1000 when it has none, nullopt when malformed).
struct TWeightedElement {
  std::string_view Name;
  std::optional<int> Q;
};
// The next element of ARest, moving ARest past it.
TWeightedElement NextWeightedElement(std::string_view& ARest);

}  // namespace vorn::platform
