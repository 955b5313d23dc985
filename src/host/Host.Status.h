#pragma once
// The service's status: the answer of the ping endpoint.

#include <boost/json/object.hpp>

#include <string>

namespace vorn {

class TQuorvale {
 public:
  // Created when the program loads, so the start time is the load time.
  static TQuorvale& GetInstance();

  // {"server", "serverStatus", "serverVersion", "serverStarted", "companyName"}, in that order.
  boost::json::object GetStatus() const;
  // The load time as dd/mm/yyyy hh:nn:ss (local time).
  const std::string& Started() const { return FStarted; }

  TQuorvale(const TQuorvale&) = delete;
  TQuorvale& operator=(const TQuorvale&) = delete;

 private:
  TQuorvale();
  std::string FStarted;
};

}  // namespace vorn
