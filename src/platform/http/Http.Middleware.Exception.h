#pragma once
// Exception-to-JSON middleware: the one place where errors raised by handlers become answers.

#include "Http.Types.h"

namespace vorn::platform {

// Errors to JSON, translated here once (AnswerError, TErrorStage::Middleware). EHttpError (and the
// errors that derive from it to carry their status): its status and ToJson(). Any other error:
// {"error": message} with the response's status when it is 400 or more, else 500.
TMiddleware HandleException();

}  // namespace vorn::platform
