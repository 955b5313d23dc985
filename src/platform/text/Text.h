#pragma once
// Text helpers shared by every layer. Letter case and character classes are ASCII only, so no
// result depends on the process locale.

#include <charconv>
#include <chrono>
#include <concepts>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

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

// The parts of AText between the separators, every separator counted: "a;" gives "a" and "", an
// empty text one empty part.
std::vector<std::string_view> Split(std::string_view AText, char ASeparator);
// The parts with ASeparator between each two.
std::string Join(const std::vector<std::string>& AParts, std::string_view ASeparator);

// AText, all of it, as a whole number of T: decimal digits after an optional "-". nullopt for
// anything else: empty text, blanks, a "+", a fraction, a number beyond T's range.
template <std::integral T>
std::optional<T> ParseWholeNumber(std::string_view AText) {
  T value{};
  const auto [end, error] = std::from_chars(AText.data(), AText.data() + AText.size(), value);
  if (AText.empty() || error != std::errc{} || end != AText.data() + AText.size())
    return std::nullopt;
  return value;
}
// The same with one leading "+" allowed in place of the "-".
template <std::integral T>
std::optional<T> ParseSignedWholeNumber(std::string_view AText) {
  if (AText.starts_with('+')) {
    AText.remove_prefix(1);
    if (AText.starts_with('-')) return std::nullopt;
  }
  return ParseWholeNumber<T>(AText);
}

// The machine's local time at ATime.
std::tm LocalTime(std::chrono::system_clock::time_point ATime);
// ATime in local time as "dd/mm/yyyy hh:mm:ss".
std::string LocalDateTimeText(std::chrono::system_clock::time_point ATime);

bool IsValidUtf8(std::string_view AText);
// An ASCII control character: C0 or DEL.
constexpr bool IsAsciiControl(std::uint32_t ACode) {
  return ACode < 0x20 || ACode == 0x7F;
}
// A control character: C0, DEL or C1.
constexpr bool IsControlCharacter(std::uint32_t ACode) {
  return IsAsciiControl(ACode) || (ACode >= 0x80 && ACode <= 0x9F);
}
// Whether a byte of AText is an ASCII control character. The bytes of a multi-byte UTF-8 sequence
// never are, so a C1 character passes: what this guards is text that must not break a line or a
// header of a protocol.
bool HasAsciiControl(std::string_view AText);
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
