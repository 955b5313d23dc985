#pragma once
// Start-up object that makes the process use the Firebird client library lying beside the
// service, when there is one.

#include <string>

namespace vorn {

class TDriverLinkConfiguration {
 public:
  TDriverLinkConfiguration();
  ~TDriverLinkConfiguration() = default;
  TDriverLinkConfiguration(const TDriverLinkConfiguration&) = delete;
  TDriverLinkConfiguration& operator=(const TDriverLinkConfiguration&) = delete;

  // The library chosen, "" when the platform's default is used.
  const std::string& FBDriverLink() const { return FFBDriverLink; }

 private:
  std::string FFBDriverLink;
};

}  // namespace vorn
