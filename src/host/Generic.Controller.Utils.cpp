#include "Generic.Controller.Utils.h"

namespace vorn {

std::shared_ptr<IGenericControllerUtils> TGenericControllerUtils::New() {
  return std::make_shared<TGenericControllerUtils>();
}

std::string TGenericControllerUtils::RoutePath(std::string_view AName) const {
  constexpr std::string_view kBlanks = " \t\r\n";
  size_t first = AName.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  std::string path(AName.substr(first, AName.find_last_not_of(kBlanks) - first + 1));
  if (path.ends_with('/')) path.pop_back();
  return path;
}

}  // namespace vorn
