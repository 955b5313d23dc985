#include "Settings.File.h"

#include "Db.Charset.h"
#include "Json.Text.h"
#include "Settings.Paths.h"
#include "Text.h"

#include <boost/json/parse.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vorn {
namespace fs = std::filesystem;

namespace {

std::string FromUtf16(std::string_view AText, bool ABigEndian) {
  std::string out;
  auto unit = [&](std::size_t i) -> char32_t {
    auto a = static_cast<unsigned char>(AText[i]), b = static_cast<unsigned char>(AText[i + 1]);
    return ABigEndian ? (a << 8) | b : (b << 8) | a;
  };
  for (std::size_t i = 0; i + 1 < AText.size(); i += 2) {
    char32_t c = unit(i);
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < AText.size()) {
      char32_t low = unit(i + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    platform::AppendUtf8(out, c);
  }
  return out;
}

// The file's text as UTF-8: a byte-order mark selects the encoding; without one, text that is
// not valid UTF-8 is taken as Windows-1252.
std::string DecodeText(std::string_view ARaw) {
  if (ARaw.starts_with("\xEF\xBB\xBF")) return std::string(ARaw.substr(3));
  if (ARaw.starts_with("\xFF\xFE")) return FromUtf16(ARaw.substr(2), false);
  if (ARaw.starts_with("\xFE\xFF")) return FromUtf16(ARaw.substr(2), true);
  if (platform::IsValidUtf8(ARaw)) return std::string(ARaw);
  return platform::Win1252ToUtf8(ARaw);
}

}  // namespace

boost::json::object TSettings::Read(const std::string& AFile) {
  const std::string& path = AFile;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (!fs::exists(path)) throw std::runtime_error(path + " not found");
    throw std::runtime_error(path + ": cannot be read");
  }
  std::ostringstream raw;
  raw << in.rdbuf();
  return Parse(raw.str(), path);
}

boost::json::object TSettings::Parse(std::string_view AText, const std::string& AFile) {
  boost::system::error_code ec;
  boost::json::value value = boost::json::parse(DecodeText(AText), ec);
  if (ec) throw std::runtime_error(AFile + ": invalid JSON (" + ec.message() + ")");
  if (!value.is_object()) throw std::runtime_error(AFile + ": the settings must be a JSON object");
  return std::move(value.as_object());
}

std::string TSettings::Text(const boost::json::object& ASettings, std::string_view AKey,
                            const std::string& ADefault) {
  const boost::json::value* v = ASettings.if_contains(AKey);
  if (!v || v->is_null()) return ADefault;
  return platform::JsonText(*v);
}

std::string TSettings::Required(const boost::json::object& ASettings, std::string_view AKey) {
  const boost::json::value* v = ASettings.if_contains(AKey);
  if (!v || v->is_null())
    throw std::runtime_error("The settings file has no value for \"" + std::string(AKey) + "\"");
  return Text(ASettings, AKey);
}

}  // namespace vorn
