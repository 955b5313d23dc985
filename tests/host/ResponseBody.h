#pragma once
// An answer's body as a client would receive it, for tests that call the router without a socket.

#include "Http.Types.h"

#include <string>

namespace vorn::test {

// Body, or the content of BodyFile when the answer sends a file.
inline std::string BodyText(const platform::THttpResponse& AResponse) {
  if (!AResponse.BodyFile) return AResponse.Body;
  std::string text(AResponse.BodyFile->Size(), '\0');
  text.resize(AResponse.BodyFile->ReadAt(0, text.data(), text.size()));
  return text;
}

}  // namespace vorn::test
