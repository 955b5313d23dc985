#pragma once
// Text helpers shared by every layer. Letter case and character classes are ASCII only, so no
// result depends on the process locale.

#include <cstdint>
#include <string>
#include <string_view>

namespace vorn::platform {

// ASCII white space: blank, tab, CR, LF, vertical tab, form feed.
constexpr bool IsSpace(char AChar) {
  return AChar == ' ' || AChar == '\t' || AChar == '\n' || AChar == '\r' || AChar == '\v' ||
         AChar == '\f';
}
constexpr char ToLower(char AChar) {
  return AChar >= 'A' && AChar <= 'Z' ? static_cast<char>(AChar - 'A' + 'a') : AChar;
}
constexpr char ToUpper(char AChar) {
  return AChar >= 'a' && AChar <= 'z' ? static_cast<char>(AChar - 'a' + 'A') : AChar;
}

// AText without leading and trailing white space.
std::string_view Trim(std::string_view AText);
// True when AText is empty or holds white space only.
bool IsBlank(std::string_view AText);
std::string Lower(std::string_view AText);
std::string Upper(std::string_view AText);
// Equal when compared without regard to ASCII letter case.
bool SameText(std::string_view A, std::string_view B);
bool StartsWithText(std::string_view AText, std::string_view APrefix);
bool ContainsText(std::string_view AText, std::string_view AWord);

// An SQL identifier as it may reach statement text unquoted: an ASCII letter, then ASCII letters,
// digits, "_" or "$".
bool IsIdentifier(std::string_view AText);

bool IsValidUtf8(std::string_view AText);
// A control character: C0, DEL or C1.
inline bool IsControlCharacter(std::uint32_t ACode) {
  return ACode < 0x20 || (ACode >= 0x7F && ACode <= 0x9F);
}
// Decodes the UTF-8 sequence at AText[APos] into ACode and moves APos past it; false for a
// malformed, overlong or surrogate sequence (APos is then left unchanged).
bool NextCodePoint(std::string_view AText, std::size_t& APos, std::uint32_t& ACode);
// Appends the UTF-8 encoding of the code point ACode.
void AppendUtf8(std::string& AOut, std::uint32_t ACode);
std::string Win1252ToUtf8(std::string_view AText);
// The Windows-1252 byte of a code point, or -1 when the code page has no such character.
int Win1252Byte(std::uint32_t ACode);
// Whether AText is valid UTF-8 whose every character Windows-1252 holds.
bool FitsWin1252(std::string_view AText);

}  // namespace vorn::platform
