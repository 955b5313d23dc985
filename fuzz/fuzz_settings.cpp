// The settings file's content (byte-order mark, Windows-1252 fallback, JSON) parsed as TSettings
// reads a file, then a few keys read as text. Errors are fine; crashes and undefined behaviour are
// not.

#include "Settings.File.h"

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
  try {
    const auto settings = vorn::TSettings::Parse(
        std::string_view(reinterpret_cast<const char*>(AData), ASize), "setup.json");
    for (const char* key :
         {"servidorVorn", "portaVorn", "bancoVorn", "usuarioVorn", "", "\xC3\xA7"}) {
      (void)vorn::TSettings::Text(settings, key, "default");
      try {
        (void)vorn::TSettings::Required(settings, key);
      } catch (const std::exception&) {
      }
    }
  } catch (const std::exception&) {
  }
  return 0;
}
