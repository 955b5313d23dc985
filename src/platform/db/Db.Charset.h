#pragma once
// Text between UTF-8, the layer's form, and the character set of a connection.

#include <string>
#include <string_view>

namespace vorn::platform {

class TCharset {
 public:
  enum class TKind { Utf8, Win1252, Raw };

  // "WIN1252", "UTF8", "NONE", ... compared without regard to case; "" is NONE.
  static TCharset FromName(std::string_view AName);

  TKind Kind() const { return FKind; }
  const std::string& Name() const { return FName; }
  unsigned Id() const;  // Firebird's character set id

  // Text received from the server in this character set, as UTF-8.
  std::string ToUtf8(std::string_view AText) const;
  // UTF-8 text in this character set; a character the set cannot hold is an EDatabaseError.
  std::string FromUtf8(std::string_view AText) const;

 private:
  TKind FKind = TKind::Raw;
  std::string FName = "NONE";
};

}  // namespace vorn::platform
