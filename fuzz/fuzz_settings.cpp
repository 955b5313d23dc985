// The settings file's content (byte-order mark, Windows-1252 fallback, JSON) parsed into the
// settings, then the values that are checked where they are used. Errors are fine; crashes and
// undefined behaviour are not.

#include "Settings.File.h"

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
  try {
    const auto settings = vorn::ParseSettings(
        std::string_view(reinterpret_cast<const char*>(AData), ASize), "setup.json");
    for (const auto* value :
         {&settings.Vorn.Server, &settings.Vorn.Port, &settings.Vorn.Database,
          &settings.Fluxo.Server, &settings.Fluxo.Port, &settings.Fluxo.Database}) {
      try {
        (void)value->Value();
      } catch (const std::exception&) {
      }
    }
    (void)settings.SegundosCacheToken.Value();
  } catch (const std::exception&) {
  }
  return 0;
}
