#pragma once
// Exception-to-JSON middleware: the one place where errors raised by handlers become answers.

#include "Http.Types.h"

namespace vorn::platform {

// EHttpError: its status and ToJson(). Any other error: {"error": message} with the response's
// status when it is 400 or more, else 500. EHttpInterrupted passes through untouched.
TMiddleware HandleException();

}  // namespace vorn::platform
