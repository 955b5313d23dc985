/*
 * Turns a JSON value into plain text; only a string loses its quotes and escapes.
 */
#include "Json.Text.h"

#include <boost/json/serialize.hpp>

namespace vorn::platform {

std::string JsonText(const boost::json::value& AValue) {
  if (AValue.is_string()) return std::string(AValue.get_string());
  if (AValue.is_null()) return {};
  return boost::json::serialize(AValue);
}

}  // namespace vorn::platform
