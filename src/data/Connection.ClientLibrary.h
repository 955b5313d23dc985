#pragma once
// Start-up object that makes a manager's connections use the Firebird client library lying beside
// the service, when there is one.

#include <string>

namespace vorn {

namespace platform {
class TDbConnectionManager;
}

class TDriverLinkConfiguration {
 public:
  // Only effective before APools opens its first connection.
  explicit TDriverLinkConfiguration(platform::TDbConnectionManager& APools);
  ~TDriverLinkConfiguration() = default;
  TDriverLinkConfiguration(const TDriverLinkConfiguration&) = delete;
  TDriverLinkConfiguration& operator=(const TDriverLinkConfiguration&) = delete;

  // The library chosen, "" when the platform's default is used.
  const std::string& FBDriverLink() const { return FFBDriverLink; }

 private:
  std::string FFBDriverLink;
};

}  // namespace vorn
