/*
 * Looks details up among all the resource's designs, not just the answered ones.
 */
#include "Resource.Answer.h"

#include "Request.Scope.h"

namespace vorn {

TDesigns TRouteAnswer::DetailsOf(const TQueryDesign& ADesign) const {
  return vorn::DetailsOf(ServiceDesigns, ADesign);
}

}  // namespace vorn
