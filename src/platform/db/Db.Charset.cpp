#include "Db.Charset.h"

#include "Db.Error.h"
#include "Db.SqlText.h"

#include <array>
#include <cstdint>
#include <cstdio>

namespace vorn::platform {

namespace {

// Code points of the bytes 0x80..0x9F in Windows-1252; 0 where the code page has no character.
constexpr std::array<std::uint16_t, 32> KWin1252High{
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};


// Decodes one UTF-8 sequence at AText[APos]; returns false for malformed input.
bool NextCodePoint(std::string_view AText, std::size_t& APos, std::uint32_t& ACode) {
  const auto Lead = static_cast<unsigned char>(AText[APos]);
  int Extra = 0;
  std::uint32_t Min = 0;
  if (Lead < 0x80) {
    ACode = Lead;
    ++APos;
    return true;
  }
  if ((Lead & 0xE0) == 0xC0) {
    Extra = 1, ACode = Lead & 0x1F, Min = 0x80;
  } else if ((Lead & 0xF0) == 0xE0) {
    Extra = 2, ACode = Lead & 0x0F, Min = 0x800;
  } else if ((Lead & 0xF8) == 0xF0) {
    Extra = 3, ACode = Lead & 0x07, Min = 0x10000;
  } else {
    return false;
  }
  if (APos + static_cast<std::size_t>(Extra) >= AText.size()) return false;
  for (int I = 1; I <= Extra; ++I) {
    const auto C = static_cast<unsigned char>(AText[APos + I]);
    if ((C & 0xC0) != 0x80) return false;
    ACode = (ACode << 6) | (C & 0x3F);
  }
  if (ACode < Min || ACode > 0x10FFFF || (ACode >= 0xD800 && ACode <= 0xDFFF)) return false;
  APos += Extra + 1;
  return true;
}

}  // namespace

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
  std::size_t Pos = 0;
  std::uint32_t Code = 0;
  while (Pos < AText.size())
    if (!NextCodePoint(AText, Pos, Code)) return false;
  return true;
}

std::string Win1252ToUtf8(std::string_view AText) {
  std::string Result;
  Result.reserve(AText.size() + AText.size() / 8);
  for (const char C : AText) {
    const auto Byte = static_cast<unsigned char>(C);
    if (Byte >= 0x80 && Byte < 0xA0 && KWin1252High[Byte - 0x80] != 0)
      AppendUtf8(Result, KWin1252High[Byte - 0x80]);
    else
      AppendUtf8(Result, Byte);  // Latin-1 range, and the five unassigned bytes as C1 controls
  }
  return Result;
}

TCharset TCharset::FromName(std::string_view AName) {
  TCharset Result;
  const auto Name = UpperName(AName);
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
    int Byte = -1;
    for (std::size_t I = 0; I < KWin1252High.size(); ++I)
      if (KWin1252High[I] == Code) Byte = static_cast<int>(0x80 + I);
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
