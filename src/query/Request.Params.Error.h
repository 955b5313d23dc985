#pragma once
// The error of a list request whose parameters cannot be used: a field reference, command, sort
// item or value that is refused. It carries one message naming the entry; the service answers it
// as a bad request.

#include <stdexcept>
#include <string>

namespace vorn {

class EQueryParamsError : public std::runtime_error {
 public:
  explicit EQueryParamsError(const std::string& AMessage) : std::runtime_error(AMessage) {}
};

}  // namespace vorn
