#pragma once
// The error of a list request whose parameters cannot be used: a field reference, command, sort
// item or value that is refused. It carries one message naming the entry and answers as a bad
// request.

#include "Http.Types.h"

#include <string>

namespace vorn {

class EQueryParamsError : public platform::EHttpError {
 public:
  explicit EQueryParamsError(const std::string& AMessage) : platform::EHttpError(400, AMessage) {}
};

}  // namespace vorn
