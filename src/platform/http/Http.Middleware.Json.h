#pragma once
// JSON-body middleware: parses JSON request bodies and writes JSON answers with their charset.

#include "Http.Types.h"

#include <string>

namespace vorn::platform {

// For PUT, POST and PATCH whose Content-Type contains "application/json", parses the body into
// ARequest.JsonBody; a body that is not valid JSON is answered 400 "Invalid JSON" and goes no
// further. After the rest of the chain returns or raises, a response holding JSON content gets
// the Content-Type "application/json; charset=" + ACharset.
TMiddleware JsonBody(std::string ACharset = "UTF-8");

}  // namespace vorn::platform
