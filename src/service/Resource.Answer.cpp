#include "Resource.Answer.h"

#include <algorithm>
#include <stdexcept>

namespace vorn {

TDesigns TRouteAnswer::DetailsOf(const TQueryDesign& ADesign) const {
  TDesigns details;
  for (const TQueryDesign* design : ServiceDesigns)
    if (design->Link.Master == ADesign.Name) details.push_back(design);
  return details;
}

TRouteAnswer MakeAnswer(TAnswerKind AKind, const TDesigns& AService,
                        std::initializer_list<std::string_view> ADesigns, bool AListParams) {
  TRouteAnswer answer;
  answer.Kind = AKind;
  answer.ServiceDesigns = AService;
  answer.ListParams = AListParams;
  for (std::string_view name : ADesigns) {
    const auto found =
        std::find_if(AService.begin(), AService.end(),
                     [&](const TQueryDesign* ADesign) { return ADesign->Name == name; });
    if (found == AService.end())
      throw std::logic_error("No design named '" + std::string(name) + "' to describe a route");
    answer.Designs.push_back(*found);
  }
  return answer;
}

TRouteAnswer JsonAnswer(std::vector<TAnswerMember> AMembers) {
  TRouteAnswer answer;
  answer.Members = std::move(AMembers);
  return answer;
}

}  // namespace vorn
