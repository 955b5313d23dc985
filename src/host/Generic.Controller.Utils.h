#pragma once
// Helpers of the generic controllers.

#include <memory>
#include <string>
#include <string_view>

namespace vorn {

class IGenericControllerUtils {
 public:
  virtual ~IGenericControllerUtils() = default;
  // AName trimmed, with one trailing "/" removed (a leading "/" stays): "log" -> "log".
  virtual std::string RoutePath(std::string_view AName) const = 0;
};

class TGenericControllerUtils : public IGenericControllerUtils {
 public:
  static std::shared_ptr<IGenericControllerUtils> New();
  std::string RoutePath(std::string_view AName) const override;
};

}  // namespace vorn
