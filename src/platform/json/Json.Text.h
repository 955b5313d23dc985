#pragma once
// The text a JSON value stands for where a value is read as text (settings, token claims, request
// bodies): a string as it is, null as "", any other value as written in JSON.

#include <boost/json/value.hpp>

#include <string>

namespace vorn::platform {

std::string JsonText(const boost::json::value& AValue);

}  // namespace vorn::platform
