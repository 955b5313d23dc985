#include "Db.Charset.h"

#include "Db.Error.h"
#include "Db.SqlText.h"
#include "Text.h"

#include <cstdint>
#include <cstdio>

namespace vorn::platform {

TCharset TCharset::FromName(std::string_view AName) {
  TCharset Result;
  const auto Name = Upper(AName);
  if (Name == "UTF8" || Name == "UTF-8" || Name == "UNICODE_FSS") {
    Result.FKind = TKind::Utf8;
    Result.FName = "UTF8";
  } else if (Name == "WIN1252") {
    Result.FKind = TKind::Win1252;
    Result.FName = Name;
  } else if (Name.empty() || Name == "NONE") {
    Result.FKind = TKind::Raw;
    Result.FName = "NONE";
  } else {
    throw EDatabaseError("Character set " + std::string(AName) + " is not supported");
  }
  return Result;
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
  std::string Result;
  Result.reserve(AText.size());
  std::size_t Pos = 0;
  std::uint32_t Code = 0;
  while (Pos < AText.size()) {
    if (!NextCodePoint(AText, Pos, Code))
      throw EDatabaseError("Text is not valid UTF-8 and cannot be sent to the database");
    if (Code < 0x80 || (Code >= 0xA0 && Code <= 0xFF)) {
      Result += static_cast<char>(Code);
      continue;
    }
    const int Byte = Win1252Byte(Code);
    if (Byte < 0) {
      char Hex[16];
      std::snprintf(Hex, sizeof Hex, "U+%04X", static_cast<unsigned>(Code));
      throw EDatabaseError("Cannot transliterate character " + std::string(Hex) + " to " + FName);
    }
    Result += static_cast<char>(Byte);
  }
  return Result;
}

}  // namespace vorn::platform
