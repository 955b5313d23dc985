// The settings file: the input is written as the file and read (byte-order mark, Windows-1252
// fallback, JSON), then a few keys are read as text. Errors are fine; crashes and undefined
// behaviour are not.

#include "Settings.File.h"
#include "Settings.Paths.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>

namespace {

std::string SettingsFile() {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/vorn-fuzz-settings-" +
         std::to_string(::getpid()) + ".json";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
  static const std::string path = SettingsFile();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(AData), static_cast<std::streamsize>(ASize));
  }
  try {
    const auto settings = vorn::TSettings::Read(path);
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
