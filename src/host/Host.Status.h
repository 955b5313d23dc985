#pragma once
// What the ping endpoint tells about the running service: its executable, version and start time.

#include <boost/json/object.hpp>

#include <chrono>
#include <string>

namespace vorn {

// The version the executable was built as: "major.minor.patch.tweak".
std::string CompiledVersion();

class TServiceStatus {
 public:
  // The status of a service started at AStarted.
  explicit TServiceStatus(
      std::chrono::system_clock::time_point AStarted = std::chrono::system_clock::now());

  // {"server", "serverStatus", "serverVersion", "serverStarted", "companyName"}, in that order.
  boost::json::object GetStatus() const;
  // The start time as dd/mm/yyyy hh:nn:ss (local time).
  const std::string& Started() const { return FStarted; }

 private:
  std::string FStarted;
};

}  // namespace vorn
