/*
 * Scores the offered types against an Accept list in one pass, then picks the highest q-value in a
 * second. The list is cut at commas and each element at semicolons; a usable range updates the
 * specificity and q-value kept for the types it matches. Names handed out are views into the text
 * passed in, which must outlive them.
 */
#include "Http.Accept.h"

#include "Text.h"

#include <algorithm>
#include <string>

namespace vorn::platform {
namespace {

// The next element of a list separated by ASeparator, trimmed, moving ARest past it.
std::string_view TakeElement(std::string_view& ARest, char ASeparator) {
  const auto at = ARest.find(ASeparator);
  const std::string_view element = Trim(ARest.substr(0, at));
  // The rest ends up empty both when no separator is left and when it was the last character, so a
  // trailing comma yields no extra element.
  ARest = at == std::string_view::npos ? std::string_view() : ARest.substr(at + 1);
  return element;
}

// How closely a media range names a type: 3 exactly, 2 by its "type/*", 1 as "*/*", 0 not at all.
int Specificity(std::string_view ARange, std::string_view AType) {
  if (ARange == "*/*") return 1;
  const auto slash = AType.find('/');
  if (ARange.ends_with("/*") &&
      SameText(ARange.substr(0, ARange.size() - 1), AType.substr(0, slash + 1)))
    return 2;
  return SameText(ARange, AType) ? 3 : 0;
}

bool IsMediaRange(std::string_view AText) {
  const auto slash = AText.find('/');
  return slash != std::string_view::npos && slash > 0 && slash + 1 < AText.size() &&
         AText.find('/', slash + 1) == std::string_view::npos;
}

}  // namespace

std::optional<int> QValue(std::string_view AText) {
  if (AText.empty() || (AText[0] != '0' && AText[0] != '1')) return std::nullopt;
  int value = (AText[0] - '0') * 1000;
  if (AText.size() == 1) return value;
  if (AText[1] != '.' || AText.size() > 5) return std::nullopt;
  // "0.25" gives 0 + 2 * 100 + 5 * 10 = 250.
  for (std::size_t i = 2, scale = 100; i < AText.size(); ++i, scale /= 10) {
    if (AText[i] < '0' || AText[i] > '9') return std::nullopt;
    value += (AText[i] - '0') * static_cast<int>(scale);
  }
  // "1.001" adds up to 1001 and is refused here.
  return value <= 1000 ? std::optional<int>(value) : std::nullopt;
}

TWeightedElement NextWeightedElement(std::string_view& ARest) {
  std::string_view element = TakeElement(ARest, ',');
  TWeightedElement weighted{TakeElement(element, ';'), 1000};
  while (!element.empty()) {
    std::string_view parameter = TakeElement(element, ';');
    // Taking the name leaves the value in parameter; a bare "q" leaves it empty, which QValue
    // refuses. The last q of an element wins.
    if (SameText(TakeElement(parameter, '='), "q")) weighted.Q = QValue(Trim(parameter));
  }
  return weighted;
}

std::optional<std::size_t> PreferredMediaType(std::string_view AAccept,
                                              const std::vector<std::string_view>& AOffered) {
  // For each offered type: the specificity of the best range naming it so far, and its q-value.
  std::vector<std::pair<int, int>> best(AOffered.size(), {0, 0});
  bool anyElement = false;
  for (std::string_view rest = AAccept; !rest.empty();) {
    const auto [range, q] = NextWeightedElement(rest);
    if (!q || !IsMediaRange(range)) continue;
    // Set even when the range matches no offered type, so the first type is not chosen by default
    // for a client that asked for something else.
    anyElement = true;
    for (std::size_t i = 0; i < AOffered.size(); ++i) {
      const int specificity = Specificity(range, AOffered[i]);
      if (specificity > best[i].first)
        best[i] = {specificity, *q};
      else if (specificity > 0 && specificity == best[i].first)
        best[i].second = std::max(best[i].second, *q);
    }
  }
  if (!anyElement) return AOffered.empty() ? std::nullopt : std::optional<std::size_t>(0);
  std::optional<std::size_t> chosen;
  for (std::size_t i = 0; i < AOffered.size(); ++i)
    if (best[i].second > 0 && (!chosen || best[i].second > best[*chosen].second)) chosen = i;
  return chosen;
}

std::optional<std::size_t> PreferredMediaType(const THttpRequest& ARequest,
                                              const std::vector<std::string_view>& AOffered) {
  std::string joined;
  for (const auto& [name, value] : ARequest.Headers)
    if (SameText(name, "Accept")) joined += (joined.empty() ? "" : ",") + value;
  return PreferredMediaType(joined, AOffered);
}

}  // namespace vorn::platform
