/*
 * Tidies route names before registration; only one closing slash goes, so "/log//" becomes "/log/"
 * and "/" becomes empty.
 */
#include "Generic.Controller.Utils.h"

#include "Http.Types.h"
#include "Text.h"

namespace vorn {

std::shared_ptr<IGenericControllerUtils> TGenericControllerUtils::New() {
  return std::make_shared<TGenericControllerUtils>();
}

std::string TGenericControllerUtils::RoutePath(std::string_view AName) const {
  std::string path(platform::Trim(AName));
  if (path.ends_with('/')) path.pop_back();
  return path;
}

}  // namespace vorn
