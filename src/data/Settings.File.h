#pragma once
// The settings file: every key the service reads, with its default, parsed into one struct.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorn {

// Raises the fault of a setting as an internal error (500).
[[noreturn]] void RaiseSettingFault(const std::string& AMessage);

// A setting that may be missing or invalid. The fault is raised only where the value is used, so
// a fault in one key does not fail the readers of the others.
template <typename T>
class TSettingValue {
 public:
  TSettingValue(T AValue) : FValue(std::move(AValue)) {}
  static TSettingValue Fault(std::string AMessage) {
    TSettingValue result;
    result.FFault = std::move(AMessage);
    return result;
  }

  // The value; raises the fault when there is none.
  const T& Value() const {
    if (!FValue) RaiseSettingFault(FFault);
    return *FValue;
  }
  // The value, or AOther when there is a fault.
  T ValueOr(T AOther) const { return FValue ? *FValue : std::move(AOther); }

 private:
  TSettingValue() = default;
  std::optional<T> FValue;
  std::string FFault;
};

// One database the service reads: server, port and database are required when its definition is
// made; user and password have defaults.
struct TDatabaseSettings {
  TSettingValue<std::string> Server;
  TSettingValue<std::string> Port;
  TSettingValue<std::string> Database;
  std::string User;
  std::string Password;
};

// Values are read at the top level in their text form: strings as they are, numbers and booleans
// written out (the port 3050 and "3050" are the same); absent or null gives the default.
struct TSettings {
  // The longest window "segundosCacheToken" may give: one day.
  static constexpr std::chrono::seconds kMaxTokenCacheSeconds{86400};
  static constexpr const char* kChaveEmpenhoFlowPadrao = "3f1a9c07be52d4e8a6c0917f2b4d83e5c9a06f1d";

  // "servidorVorn", "portaVorn", "bancoVorn" (the folder holding the years' folders),
  // "usuarioVorn" ("WKVNLXG3"), "senhaVorn" ("mulk").
  TDatabaseSettings Vorn;
  // "servidorFluxo", "portaFluxo", "bancoFluxo" (the file), "usuarioFluxo" ("PKWGLU"),
  // "senhaFluxo" ("tumbex").
  TDatabaseSettings Fluxo;
  std::string UrlBase;         // "urlBase", "" when absent
  std::string UrlBaseExterna;  // "urlBaseExterna", "" when absent
  // The texts of the arrays "origensPermitidas" and "servidoresTesteConexao"; anything that is not
  // an array gives none, and items that are not texts are left out.
  std::vector<std::string> OrigensPermitidas;
  std::vector<std::string> ServidoresTesteConexao;
  // "integraEmpenhoFlow": true, or the text "true" in any case.
  bool IntegraEmpenhoFlow = false;
  std::string TextoTramiteEmpenho;  // "textoTramiteEmpenho"
  // "idTipoFluxoEmpenho": a whole number, blanks around it allowed; anything else counts as 0.
  std::int64_t IdTipoFluxoEmpenho = 0;
  std::string ChaveEmpenhoFlow = kChaveEmpenhoFlowPadrao;  // "chaveEmpenhoFlow"
  // "segundosCacheToken": a whole number from 0 to kMaxTokenCacheSeconds (a number or its text);
  // anything else is a fault naming the key.
  TSettingValue<std::chrono::seconds> SegundosCacheToken{std::chrono::seconds(0)};
};

// The content of a settings file: a UTF-8 byte-order mark is skipped, a UTF-16 one selects that
// encoding, and text that is not valid UTF-8 is read as Windows-1252. Text that is not a JSON
// object is an error naming AFile.
TSettings ParseSettings(std::string_view AText, const std::string& AFile);
// Reads and parses the settings file AFile. A missing file is the error "<AFile> not found".
TSettings ReadSettings(const std::string& AFile);

// The settings file as it is at the moment of each use: every Read reads the file, and parses it
// again only when its bytes differ from those of the last Read. Safe from several threads.
class TSettingsReader {
 public:
  std::shared_ptr<const TSettings> Read(const std::string& AFile) const;

 private:
  mutable std::mutex FLock;
  mutable std::string FFile;
  mutable std::string FBytes;
  mutable std::shared_ptr<const TSettings> FSettings;
};

}  // namespace vorn
