/*
 * Loads the settings file in stages: FileBytes reads it, DecodeText brings it to UTF-8, Boost.JSON
 * parses it and FromJson picks out the keys. A file that cannot be read or is not a JSON object
 * fails at once, while a missing required key or a bad cache time is stored as a fault that raises
 * when that value is used. TSettingsReader adds a cache over the same path, comparing the file's
 * full content at each Read and guarding its fields with one lock.
 */
#include "Settings.File.h"

#include "Db.Charset.h"
#include "Http.Types.h"
#include "Json.Text.h"
#include "Settings.Paths.h"
#include "Text.h"

#include <boost/json/object.hpp>
#include <boost/json/parse.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace vorn {
namespace fs = std::filesystem;

namespace {

// Takes the text without its byte-order mark, two bytes per unit; an odd last byte is dropped.
std::string FromUtf16(std::string_view AText, bool ABigEndian) {
  std::string out;
  auto unit = [&](std::size_t i) -> char32_t {
    auto a = static_cast<unsigned char>(AText[i]), b = static_cast<unsigned char>(AText[i + 1]);
    return ABigEndian ? (a << 8) | b : (b << 8) | a;
  };
  for (std::size_t i = 0; i + 1 < AText.size(); i += 2) {
    char32_t c = unit(i);
    // A high surrogate followed by a low one makes one character: D83D DE00 gives 0x10000 + (0x3D
    // << 10) + 0x200 = 0x1F600. The test on i + 3 makes sure both bytes of the second unit exist;
    // an unpaired surrogate is passed on as it stands.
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
  // UTF-8 is tested before Windows-1252, since accented text in valid UTF-8 would otherwise be
  // misread, one character per byte.
  if (platform::IsValidUtf8(ARaw)) return std::string(ARaw);
  return platform::Win1252ToUtf8(ARaw);
}

using TJson = boost::json::object;

std::string Text(const TJson& ASettings, std::string_view AKey, const std::string& ADefault = "") {
  const boost::json::value* v = ASettings.if_contains(AKey);
  if (!v || v->is_null()) return ADefault;
  return platform::JsonText(*v);
}

// Only an absent or null key is a fault; an empty string counts as a value.
TSettingValue<std::string> Required(const TJson& ASettings, std::string_view AKey) {
  const boost::json::value* v = ASettings.if_contains(AKey);
  if (!v || v->is_null())
    return TSettingValue<std::string>::Fault("The settings file has no value for \"" +
                                             std::string(AKey) + "\"");
  return platform::JsonText(*v);
}

std::vector<std::string> Texts(const TJson& ASettings, std::string_view AKey) {
  std::vector<std::string> texts;
  const boost::json::value* list = ASettings.if_contains(AKey);
  if (!list || !list->is_array()) return texts;
  for (const auto& item : list->get_array())
    if (item.is_string()) texts.emplace_back(item.get_string());
  return texts;
}

std::int64_t WholeNumberOrZero(const std::string& AText) {
  return platform::ParseWholeNumber<std::int64_t>(platform::Trim(AText)).value_or(0);
}

TSettingValue<std::chrono::seconds> TokenCacheSeconds(const TJson& ASettings) {
  constexpr const char* kKey = "segundosCacheToken";
  const std::string text = Text(ASettings, kKey, "0");
  // The -1 sends text that is no number into the range test below, so it shares the fault: 86400
  // passes, 86401 and "abc" do not.
  const std::int64_t seconds = platform::ParseWholeNumber<std::int64_t>(text).value_or(-1);
  if (seconds < 0 || seconds > TSettings::kMaxTokenCacheSeconds.count())
    return TSettingValue<std::chrono::seconds>::Fault(
        "The settings value of \"" + std::string(kKey) +
        "\" must be a whole number of seconds from 0 to " +
        std::to_string(TSettings::kMaxTokenCacheSeconds.count()) + ", not " + text);
  return std::chrono::seconds(seconds);
}

TSettings FromJson(const TJson& AJson) {
  // Designated initialisers must keep the order in which TSettings declares its fields.
  return {
      .Vorn = {.Server = Required(AJson, "servidorVorn"),
               .Port = Required(AJson, "portaVorn"),
               .Database = Required(AJson, "bancoVorn"),
               .User = Text(AJson, "usuarioVorn", "WKVNLXG3"),
               .Password = Text(AJson, "senhaVorn", "mulk")},
      .Fluxo = {.Server = Required(AJson, "servidorFluxo"),
                .Port = Required(AJson, "portaFluxo"),
                .Database = Required(AJson, "bancoFluxo"),
                .User = Text(AJson, "usuarioFluxo", "PKWGLU"),
                .Password = Text(AJson, "senhaFluxo", "tumbex")},
      .UrlBase = Text(AJson, "urlBase"),
      .UrlBaseExterna = Text(AJson, "urlBaseExterna"),
      .OrigensPermitidas = Texts(AJson, "origensPermitidas"),
      .ServidoresTesteConexao = Texts(AJson, "servidoresTesteConexao"),
      .IntegraEmpenhoFlow = platform::SameText(Text(AJson, "integraEmpenhoFlow"), "true"),
      .TextoTramiteEmpenho = Text(AJson, "textoTramiteEmpenho"),
      .IdTipoFluxoEmpenho = WholeNumberOrZero(Text(AJson, "idTipoFluxoEmpenho", "0")),
      .ChaveEmpenhoFlow = Text(AJson, "chaveEmpenhoFlow", TSettings::kChaveEmpenhoFlowPadrao),
      .SegundosCacheToken = TokenCacheSeconds(AJson),
  };
}

// The file's bytes; a missing or unreadable file raises, naming it.
std::string FileBytes(const std::string& AFile) {
  std::ifstream in(AFile, std::ios::binary);
  if (!in) {
    if (!fs::exists(AFile)) RaiseSettingFault(AFile + " not found");
    RaiseSettingFault(AFile + ": cannot be read");
  }
  std::ostringstream raw;
  raw << in.rdbuf();
  return std::move(raw).str();
}

}  // namespace

void RaiseSettingFault(const std::string& AMessage) {
  throw platform::EHttpError(500, AMessage);
}

TSettings ParseSettings(std::string_view AText, const std::string& AFile) {
  boost::system::error_code ec;
  boost::json::value value = boost::json::parse(DecodeText(AText), ec);
  // Checked first, because a failed parse leaves value null and would be reported as a wrong type.
  if (ec) RaiseSettingFault(AFile + ": invalid JSON (" + ec.message() + ")");
  if (!value.is_object()) RaiseSettingFault(AFile + ": the settings must be a JSON object");
  return FromJson(value.as_object());
}

TSettings ReadSettings(const std::string& AFile) {
  return ParseSettings(FileBytes(AFile), AFile);
}

std::shared_ptr<const TSettings> TSettingsReader::Read(const std::string& AFile) const {
  std::string bytes = FileBytes(AFile);
  std::lock_guard guard(FLock);
  // Compares content, not the file's time, so an edit within the same timestamp is noticed too.
  if (FSettings && AFile == FFile && bytes == FBytes) return FSettings;
  // Parsing comes before the three fields change: if it raises, the last good settings stay paired
  // with their own path and bytes. Callers still holding the earlier pointer keep their settings
  // unchanged.
  auto settings = std::make_shared<const TSettings>(ParseSettings(bytes, AFile));
  FFile = AFile;
  FBytes = std::move(bytes);
  FSettings = settings;
  return settings;
}

}  // namespace vorn
