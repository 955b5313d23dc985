#pragma once
// A JSON-like list text that compresses well, as list answers do, for the HTTP layer's tests.

#include <cstddef>
#include <string>

namespace vorn::test {

// A list text of exactly ABytes (at least 2).
inline std::string Rows(std::size_t ABytes) {
  std::string text = "[";
  for (int i = 0; text.size() < ABytes; ++i)
    text += "{\"id\":" + std::to_string(i) + ",\"nome\":\"POSTO CENTRAL\",\"qtd\":12.5},";
  text.resize(ABytes - 1);
  return text + "]";
}

}  // namespace vorn::test
