#include "Utils.Mascaras.h"

#include "Text.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vorn {
namespace {

// Byte offset of each character of AText, and its size at the end. A character is a UTF-8
// sequence; a byte that starts none counts as a character of its own.
std::vector<std::size_t> CharacterStarts(const std::string& AText) {
  std::vector<std::size_t> starts;
  std::size_t pos = 0;
  std::uint32_t code = 0;
  while (pos < AText.size()) {
    starts.push_back(pos);
    if (!platform::NextCodePoint(AText, pos, code)) ++pos;
  }
  starts.push_back(AText.size());
  return starts;
}

// Characters AFrom (1-based) to ATo of the text; shorter or empty past its end.
std::string Piece(const std::string& AText, const std::vector<std::size_t>& AStarts,
                  std::size_t AFrom, std::size_t ATo) {
  const std::size_t count = AStarts.size() - 1;
  if (AFrom > count) return "";
  const std::size_t begin = AStarts[AFrom - 1];
  return AText.substr(begin, AStarts[std::min(ATo, count)] - begin);
}

}  // namespace

std::string TMascaras::CPF(const std::string& AText) {
  if (AText.find_first_of(".-") != std::string::npos) return AText;
  const auto starts = CharacterStarts(AText);
  return Piece(AText, starts, 1, 3) + "." + Piece(AText, starts, 4, 6) + "." +
         Piece(AText, starts, 7, 9) + "-" + Piece(AText, starts, 10, 11);
}

}  // namespace vorn
