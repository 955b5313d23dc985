#pragma once
// Tokens shaped as the authentication service hands them out: header.payload.signature, each
// part Base64url without padding unless asked.

#include <boost/beast/core/detail/base64.hpp>

#include <string>
#include <string_view>

namespace vorn::test {

inline std::string Base64Url(std::string_view AText, bool APadded = false) {
  std::string out(boost::beast::detail::base64::encoded_size(AText.size()), '\0');
  out.resize(boost::beast::detail::base64::encode(out.data(), AText.data(), AText.size()));
  for (char& c : out) c = c == '+' ? '-' : c == '/' ? '_' : c;
  if (!APadded) out.erase(out.find_last_not_of('=') + 1);
  return out;
}

inline std::string Token(std::string_view APayloadJson, bool APadded = false) {
  return Base64Url(R"({"alg":"HS256","typ":"JWT"})") + "." + Base64Url(APayloadJson, APadded) +
         ".c2lnbmF0dXJl";
}

}  // namespace vorn::test
