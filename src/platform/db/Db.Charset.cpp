/*
 * Converts text between UTF-8 and a connection's character set, which FromName picks once and the
 * two conversions then follow. Only WIN1252 is really translated on the way out; UTF8 and NONE
 * send the bytes as they are.
 */
#include "Db.Charset.h"

#include "Db.Error.h"
#include "Db.SqlText.h"
#include "Text.h"

#include <cstdint>
#include <cstdio>

namespace vorn::platform {

TCharset TCharset::FromName(std::string_view AName) {
  TCharset result;
  const auto name = Upper(AName);
  if (name == "UTF8" || name == "UTF-8" || name == "UNICODE_FSS") {
    result.FKind = TKind::Utf8;
    result.FName = "UTF8";
  } else if (name == "WIN1252") {
    result.FKind = TKind::Win1252;
    result.FName = name;
  } else if (name.empty() || name == "NONE") {
    result.FKind = TKind::Raw;
    result.FName = "NONE";
  } else {
    throw EDatabaseError("Character set " + std::string(AName) + " is not supported");
  }
  return result;
}

unsigned TCharset::Id() const {
  if (FKind == TKind::Utf8) return 4;
  return FKind == TKind::Win1252 ? 53 : 0;
}

std::string TCharset::ToUtf8(std::string_view AText) const {
  if (FKind == TKind::Win1252) return Win1252ToUtf8(AText);
  // Raw bytes that are not UTF-8 are taken as the Windows code page they most likely come from.
  if (FKind == TKind::Raw && !IsValidUtf8(AText)) return Win1252ToUtf8(AText);
  return std::string(AText);
}

std::string TCharset::FromUtf8(std::string_view AText) const {
  if (FKind != TKind::Win1252) return std::string(AText);
  std::string result;
  result.reserve(AText.size());
  std::size_t pos = 0;
  std::uint32_t code = 0;
  while (pos < AText.size()) {
    if (!NextCodePoint(AText, pos, code))
      throw EDatabaseError("Text is not valid UTF-8 and cannot be sent to the database");
    // In these ranges the Windows code page and Unicode agree, so U+00E9 is simply byte E9. The
    // code page uses 80 to 9F for other characters, such as the euro sign U+20AC, and those go
    // through the lookup below.
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
      result += static_cast<char>(code);
      continue;
    }
    const int byte = Win1252Byte(code);
    if (byte < 0) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(code));
      throw EDatabaseError("Cannot transliterate character " + std::string(hex) + " to " + FName);
    }
    result += static_cast<char>(byte);
  }
  return result;
}

}  // namespace vorn::platform
