#include "Settings.File.h"
#include "Settings.Paths.h"
#include "TempSettings.h"
#include "TestSources.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace vorn;
using vorn::TSettings;
using vorn::test::TTempSettings;

namespace {

TEST(SettingsFileLocation, SetupExeReadsBesideItselfOthersOneFolderUp) {
  struct TCase {
    const char* Application;
    const char* Settings;
  } cases[] = {
      {"/svc/bin/vorn-server", "/svc/files/setup.json"},
      {"/svc/bin/Setup.EXE", "/svc/bin/files/setup.json"},
      {"/svc/bin/setup.exe", "/svc/bin/files/setup.json"},
      {"/svc/bin/setup", "/svc/files/setup.json"},
  };
  for (const auto& c : cases) EXPECT_EQ(SettingsFileFor(c.Application), c.Settings);
}

TEST(SettingsFileLocation, ApplicationPathIsTheFolderOfTheRunningProgram) {
  std::string name = ApplicationFile();
  EXPECT_TRUE(name.ends_with("/vorn_tests")) << name;
  EXPECT_EQ(ApplicationFolder() + "vorn_tests", name);
  EXPECT_EQ(FileVersion(ApplicationFolder() + "no-such-file"), "0.0.0.0");
  EXPECT_EQ(FileVersion(name).find('.'), 1u);
}

TEST(SettingsFile, MissingFileNamesItsFullPath) {
  TTempSettings settings;
  settings.Remove();
  try {
    TSettings::Read(vorn::test::TestSources().SettingsFile);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), settings.Path().string() + " not found");
  }
}

std::string Utf16LittleEndian(std::u16string_view AText) {
  std::string bytes = "\xFF\xFE";
  for (char16_t c : AText) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

TEST(SettingsFile, EncodingsAreReadAsUtf8) {
  struct TCase {
    const char* Name;
    std::string Bytes;
  } cases[] = {
      {"utf-8", "{\"nome\":\"S\xC3\xA3o \xE2\x82\xAC\"}"},
      {"utf-8 with mark", "\xEF\xBB\xBF{\"nome\":\"S\xC3\xA3o \xE2\x82\xAC\"}"},
      {"windows-1252", "{\"nome\":\"S\xE3o \x80\"}"},
      {"utf-16 little endian", Utf16LittleEndian(u"{\"nome\":\"S\u00e3o \u20ac\"}")},
  };
  TTempSettings settings;
  for (const auto& c : cases) {
    settings.Write(c.Bytes);
    EXPECT_EQ(TSettings::Text(TSettings::Read(vorn::test::TestSources().SettingsFile), "nome"),
              "S\xC3\xA3o \xE2\x82\xAC")
        << c.Name;
  }
}

TEST(SettingsFile, ValuesAreReadAsTextWithDefaults) {
  TTempSettings settings(R"({"portaVorn": 3050, "portaFluxo": "3050", "integra": true,
                              "nulo": null, "lista": ["a"], "fracao": 1.5})");
  auto s = TSettings::Read(vorn::test::TestSources().SettingsFile);
  struct TCase {
    const char* Key;
    const char* Text;
  } cases[] = {
      {"portaVorn", "3050"}, {"portaFluxo", "3050"}, {"integra", "true"}, {"nulo", "padrão"},
      {"ausente", "padrão"}, {"lista", "[\"a\"]"},   {"fracao", "1.5E0"},
  };
  for (const auto& c : cases) EXPECT_EQ(TSettings::Text(s, c.Key, "padrão"), c.Text) << c.Key;
  EXPECT_EQ(TSettings::Required(s, "portaVorn"), "3050");
  EXPECT_THROW(TSettings::Required(s, "nulo"), std::runtime_error);
  EXPECT_THROW(TSettings::Required(s, "servidorVorn"), std::runtime_error);
}

TEST(SettingsFile, IsReadAnewAtEveryUse) {
  TTempSettings settings(R"({"urlBase": "a"})");
  EXPECT_EQ(TSettings::Text(TSettings::Read(vorn::test::TestSources().SettingsFile), "urlBase"),
            "a");
  settings.Write(R"({"urlBase": "b"})");
  EXPECT_EQ(TSettings::Text(TSettings::Read(vorn::test::TestSources().SettingsFile), "urlBase"),
            "b");
}

TEST(SettingsFile, TextThatIsNotAJsonObjectIsAnErrorNamingTheFile) {
  TTempSettings settings;
  for (const char* bytes : {"[1, 2]", "{\"a\":", ""}) {
    settings.Write(bytes);
    try {
      TSettings::Read(vorn::test::TestSources().SettingsFile);
      ADD_FAILURE() << "no error for " << bytes;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(settings.Path().string()), std::string::npos);
    }
  }
}

}  // namespace
