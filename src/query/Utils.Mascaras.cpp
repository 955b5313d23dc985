#include "Utils.Mascaras.h"

namespace vorn {
namespace {

// Characters AFrom (1-based) to ATo of the text; shorter or empty past its end.
std::string Piece(const std::string& AText, std::size_t AFrom, std::size_t ATo) {
  if (AFrom > AText.size()) return "";
  return AText.substr(AFrom - 1, ATo - AFrom + 1);
}

}  // namespace

std::string TMascaras::CPF(const std::string& AText) {
  if (AText.find_first_of(".-") != std::string::npos) return AText;
  return Piece(AText, 1, 3) + "." + Piece(AText, 4, 6) + "." + Piece(AText, 7, 9) + "-" +
         Piece(AText, 10, 11);
}

}  // namespace vorn
