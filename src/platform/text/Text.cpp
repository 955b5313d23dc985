/*
 * Trims, splits, compares and re-encodes text byte by byte. NextCodePoint is the one UTF-8
 * decoder: IsValidUtf8 and FitsWin1252 step through a text with it and stop at its first failure.
 * AppendUtf8 is the encoder, which Win1252ToUtf8 feeds from the table of high bytes; Win1252Byte
 * searches the same table the other way round. Trim and Split return views into the caller's text,
 * which has to outlive them.
 */
#include "Text.h"

#include <algorithm>
#include <array>

namespace vorn::platform {

namespace {

// Code points of the bytes 0x80..0x9F in Windows-1252; 0 where the code page has no character.
constexpr std::array<std::uint16_t, 32> kWin1252High{
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Compares ranges instead of calling isalpha, whose answer depends on the locale.
constexpr bool IsAsciiLetter(char AChar) {
  return (AChar >= 'a' && AChar <= 'z') || (AChar >= 'A' && AChar <= 'Z');
}

}  // namespace

std::string_view Trim(std::string_view AText) {
  while (!AText.empty() && IsSpace(AText.front())) AText.remove_prefix(1);
  while (!AText.empty() && IsSpace(AText.back())) AText.remove_suffix(1);
  return AText;
}

std::vector<std::string_view> Split(std::string_view AText, char ASeparator) {
  std::vector<std::string_view> parts;
  for (std::size_t from = 0;;) {
    const auto at = AText.find(ASeparator, from);
    // After a trailing separator, from equals the text's size; find then gives npos and substr an
    // empty last part. "a;;b" gives "a", "" and "b".
    parts.push_back(AText.substr(from, at == std::string_view::npos ? at : at - from));
    if (at == std::string_view::npos) return parts;
    from = at + 1;
  }
}

std::string Join(const std::vector<std::string>& AParts, std::string_view ASeparator) {
  std::string text;
  for (std::size_t i = 0; i < AParts.size(); ++i) {
    if (i) text += ASeparator;
    text += AParts[i];
  }
  return text;
}

std::tm LocalTime(std::chrono::system_clock::time_point ATime) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(ATime);
  std::tm local{};
  // localtime_r fills the caller's struct, so threads don't share the static buffer of localtime.
  localtime_r(&seconds, &local);
  return local;
}

std::string LocalDateTimeText(std::chrono::system_clock::time_point ATime) {
  const std::tm local = LocalTime(ATime);
  // The text takes 19 characters and a terminating zero for a four-digit year.
  char text[32];
  std::strftime(text, sizeof text, "%d/%m/%Y %H:%M:%S", &local);
  return text;
}

bool HasAsciiControl(std::string_view AText) {
  return std::any_of(AText.begin(), AText.end(),
                     [](char c) { return IsAsciiControl(static_cast<unsigned char>(c)); });
}

bool IsBlank(std::string_view AText) {
  return std::all_of(AText.begin(), AText.end(), IsSpace);
}

std::string Lower(std::string_view AText) {
  std::string result(AText);
  for (char& c : result) c = ToLower(c);
  return result;
}

std::string Upper(std::string_view AText) {
  std::string result(AText);
  for (char& c : result) c = ToUpper(c);
  return result;
}

bool SameText(std::string_view A, std::string_view B) {
  // The size test comes first because std::equal reads as many characters of B as A has.
  return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char x, char y) {
           return ToLower(x) == ToLower(y);
         });
}

bool StartsWithText(std::string_view AText, std::string_view APrefix) {
  return AText.size() >= APrefix.size() && SameText(AText.substr(0, APrefix.size()), APrefix);
}

bool ContainsText(std::string_view AText, std::string_view AWord) {
  // An empty word is found in any text but an empty one, where search returns the end at once.
  return std::search(AText.begin(), AText.end(), AWord.begin(), AWord.end(),
                     [](char a, char b) { return ToLower(a) == ToLower(b); }) != AText.end();
}

bool IsIdentifier(std::string_view AText) {
  // The empty test must stay ahead of AText[0] and of begin() + 1 below.
  if (AText.empty() || !IsAsciiLetter(AText[0])) return false;
  return std::all_of(AText.begin() + 1, AText.end(), [](char c) {
    return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '_' || c == '$';
  });
}

// The lead byte tells how many continuation bytes follow, and each adds six bits: E2 82 AC starts
// with 2, becomes 0x82, then 0x20AC. APos must be below the text's size on entry. ACode and APos
// are written only on success.
bool NextCodePoint(std::string_view AText, std::size_t& APos, std::uint32_t& ACode) {
  const auto lead = static_cast<unsigned char>(AText[APos]);
  int extra = 0;
  // min is the smallest code point that needs this length; anything lower is an overlong form.
  std::uint32_t code = 0, min = 0;
  if (lead < 0x80) {
    ACode = lead;
    ++APos;
    return true;
  }
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, code = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, code = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, code = lead & 0x07, min = 0x10000;
  } else {
    // A continuation byte without a lead, or a byte from 0xF8 up, can't start a sequence.
    return false;
  }
  // APos + extra is the index of the sequence's last byte, so a text cut off in the middle fails
  // before any read past its end.
  if (APos + static_cast<std::size_t>(extra) >= AText.size()) return false;
  for (int i = 1; i <= extra; ++i) {
    const auto c = static_cast<unsigned char>(AText[APos + i]);
    if ((c & 0xC0) != 0x80) return false;
    code = (code << 6) | (c & 0x3F);
  }
  // C0 80 decodes to 0, below its min of 0x80, and is refused here, as are surrogates and values
  // beyond Unicode's last code point.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
  ACode = code;
  APos += extra + 1;
  return true;
}

// Picks the shortest form for the value: 0xE9 becomes C3 A9. The code point isn't checked, so the
// caller must not pass a surrogate or a value above 0x10FFFF.
void AppendUtf8(std::string& AOut, std::uint32_t ACode) {
  if (ACode < 0x80) {
    AOut += static_cast<char>(ACode);
  } else if (ACode < 0x800) {
    AOut += static_cast<char>(0xC0 | (ACode >> 6));
    AOut += static_cast<char>(0x80 | (ACode & 0x3F));
  } else if (ACode < 0x10000) {
    AOut += static_cast<char>(0xE0 | (ACode >> 12));
    AOut += static_cast<char>(0x80 | ((ACode >> 6) & 0x3F));
    AOut += static_cast<char>(0x80 | (ACode & 0x3F));
  } else {
    AOut += static_cast<char>(0xF0 | (ACode >> 18));
    AOut += static_cast<char>(0x80 | ((ACode >> 12) & 0x3F));
    AOut += static_cast<char>(0x80 | ((ACode >> 6) & 0x3F));
    AOut += static_cast<char>(0x80 | (ACode & 0x3F));
  }
}

bool IsValidUtf8(std::string_view AText) {
  std::size_t pos = 0;
  std::uint32_t code = 0;
  // Each success moves pos by at least one byte, so the loop ends; an empty text is valid.
  while (pos < AText.size())
    if (!NextCodePoint(AText, pos, code)) return false;
  return true;
}

std::string Win1252ToUtf8(std::string_view AText) {
  std::string result;
  // The extra eighth is only room for accented letters; the string still grows when more is
  // needed, as byte 0x80 alone becomes three bytes.
  result.reserve(AText.size() + AText.size() / 8);
  for (const char c : AText) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 && byte < 0xA0 && kWin1252High[byte - 0x80] != 0)
      AppendUtf8(result, kWin1252High[byte - 0x80]);
    else
      AppendUtf8(result, byte);  // Latin-1 range, and the five unassigned bytes as C1 controls
  }
  return result;
}

int Win1252Byte(std::uint32_t ACode) {
  // Zero returns here, so it can't match the table's empty entries below. C1 code points match
  // nothing and give -1, while 0x2122, at index 25, gives 0x99.
  if (ACode < 0x80 || (ACode >= 0xA0 && ACode <= 0xFF)) return static_cast<int>(ACode);
  for (std::size_t i = 0; i < kWin1252High.size(); ++i)
    if (kWin1252High[i] == ACode) return static_cast<int>(0x80 + i);
  return -1;
}

bool FitsWin1252(std::string_view AText) {
  std::size_t pos = 0;
  std::uint32_t code = 0;
  while (pos < AText.size())
    if (!NextCodePoint(AText, pos, code) || Win1252Byte(code) < 0) return false;
  return true;
}

}  // namespace vorn::platform
