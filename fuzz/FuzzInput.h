#pragma once
// Turns one fuzzer input into the few text pieces a target feeds its parser: the pieces are
// separated by newlines, missing pieces are absent.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vorn::fuzz {

inline std::vector<std::string> Pieces(const std::uint8_t* AData, std::size_t ASize,
                                       std::size_t AMax) {
  std::vector<std::string> pieces;
  const std::string text(reinterpret_cast<const char*>(AData), ASize);
  std::size_t from = 0;
  while (pieces.size() < AMax && from <= text.size()) {
    const auto at = pieces.size() + 1 == AMax ? std::string::npos : text.find('\n', from);
    pieces.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) break;
    from = at + 1;
  }
  return pieces;
}

}  // namespace vorn::fuzz
