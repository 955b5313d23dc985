#pragma once
// Exception-to-JSON middleware: the one place where errors raised by handlers become answers.

#include "Http.Types.h"

#include <exception>
#include <functional>

namespace vorn::platform {

// The status that an error of a lower layer stands for (the layers that raise it know nothing of
// HTTP), or 0 when it stands for none.
using TErrorStatus = std::function<int(const std::exception&)>;

// EHttpError: its status and ToJson(). Any other error: {"error": message} with the status
// AStatusOf gives it, else the response's status when it is 400 or more, else 500.
TMiddleware HandleException(TErrorStatus AStatusOf = {});

}  // namespace vorn::platform
