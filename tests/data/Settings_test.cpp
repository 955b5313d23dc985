#include "Settings.File.h"
#include "Settings.Paths.h"
#include "TempSettings.h"
#include "TestSources.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace vorn;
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
    ReadSettings(vorn::test::TestSources().SettingsFile);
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
      {"utf-8", "{\"urlBase\":\"S\xC3\xA3o \xE2\x82\xAC\"}"},
      {"utf-8 with mark", "\xEF\xBB\xBF{\"urlBase\":\"S\xC3\xA3o \xE2\x82\xAC\"}"},
      {"windows-1252", "{\"urlBase\":\"S\xE3o \x80\"}"},
      {"utf-16 little endian", Utf16LittleEndian(u"{\"urlBase\":\"S\u00e3o \u20ac\"}")},
  };
  TTempSettings settings;
  for (const auto& c : cases) {
    settings.Write(c.Bytes);
    EXPECT_EQ(ReadSettings(vorn::test::TestSources().SettingsFile).UrlBase,
              "S\xC3\xA3o \xE2\x82\xAC")
        << c.Name;
  }
}

TEST(SettingsFile, ValuesAreReadAsTextWithDefaults) {
  TTempSettings settings(R"({"portaVorn": 3050, "portaFluxo": "3050", "urlBase": true,
                              "usuarioVorn": null, "textoTramiteEmpenho": ["a"],
                              "urlBaseExterna": 1.5, "servidorFluxo": null})");
  const auto s = ReadSettings(vorn::test::TestSources().SettingsFile);
  EXPECT_EQ(s.Vorn.Port.Value(), "3050");
  EXPECT_EQ(s.Fluxo.Port.Value(), "3050");
  EXPECT_EQ(s.UrlBase, "true");
  EXPECT_EQ(s.Vorn.User, "WKVNLXG3");
  EXPECT_EQ(s.Vorn.Password, "mulk");
  EXPECT_EQ(s.TextoTramiteEmpenho, "[\"a\"]");
  EXPECT_EQ(s.UrlBaseExterna, "1.5E0");
  EXPECT_EQ(s.ChaveEmpenhoFlow, "3f1a9c07be52d4e8a6c0917f2b4d83e5c9a06f1d");
  EXPECT_THROW(s.Fluxo.Server.Value(), std::runtime_error);
  EXPECT_THROW(s.Vorn.Server.Value(), std::runtime_error);
  EXPECT_EQ(s.Vorn.Server.ValueOr("none"), "none");
}

TEST(SettingsFile, ListsKeepTheirTexts) {
  const auto s = ParseSettings(
      R"({"origensPermitidas": ["https://a.br", 3, null, "http://b:8080"],
          "servidoresTesteConexao": "c"})",
      "setup.json");
  EXPECT_EQ(s.OrigensPermitidas, (std::vector<std::string>{"https://a.br", "http://b:8080"}));
  EXPECT_TRUE(s.ServidoresTesteConexao.empty());
}

TEST(SettingsFile, TokenCacheSecondsAreAWholeNumberFromZeroToADay) {
  const struct TCase {
    const char* Settings;
    long Seconds;  // -1: refused
  } cases[] = {
      {R"({})", 0},
      {R"({"segundosCacheToken": null})", 0},
      {R"({"segundosCacheToken": 0})", 0},
      {R"({"segundosCacheToken": 30})", 30},
      {R"({"segundosCacheToken": "30"})", 30},
      {R"({"segundosCacheToken": 86400})", 86400},
      {R"({"segundosCacheToken": 86401})", -1},
      {R"({"segundosCacheToken": -1})", -1},
      {R"({"segundosCacheToken": 1.5})", -1},
      {R"({"segundosCacheToken": "30s"})", -1},
      {R"({"segundosCacheToken": " 30"})", -1},
      {R"({"segundosCacheToken": ""})", -1},
      {R"({"segundosCacheToken": true})", -1},
      {R"({"segundosCacheToken": 99999999999999999999})", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Settings);
    const auto settings = ParseSettings(c.Settings, "setup.json");
    if (c.Seconds >= 0) {
      EXPECT_EQ(settings.SegundosCacheToken.Value().count(), c.Seconds);
      continue;
    }
    try {
      settings.SegundosCacheToken.Value();
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("\"segundosCacheToken\""), std::string::npos)
          << e.what();
    }
  }
}

TEST(SettingsFile, AFaultyValueLeavesTheOtherKeysReadable) {
  const auto settings = ParseSettings(R"({"segundosCacheToken": "x", "urlBase": "u"})", "s.json");
  EXPECT_EQ(settings.UrlBase, "u");
  EXPECT_THROW(settings.SegundosCacheToken.Value(), std::runtime_error);
}

TEST(SettingsFile, IsReadAnewAtEveryUseAndParsedAgainOnlyWhenChanged) {
  TTempSettings settings(R"({"urlBase": "a"})");
  const auto& sources = vorn::test::TestSources();
  const auto first = sources.ReadSettings();
  EXPECT_EQ(first->UrlBase, "a");
  EXPECT_EQ(sources.ReadSettings(), first);
  settings.Write(R"({"urlBase": "b"})");
  EXPECT_EQ(sources.ReadSettings()->UrlBase, "b");
  settings.Remove();
  EXPECT_THROW(sources.ReadSettings(), std::runtime_error);
}

TEST(SettingsFile, TextThatIsNotAJsonObjectIsAnErrorNamingTheFile) {
  TTempSettings settings;
  for (const char* bytes : {"[1, 2]", "{\"a\":", ""}) {
    settings.Write(bytes);
    try {
      ReadSettings(vorn::test::TestSources().SettingsFile);
      ADD_FAILURE() << "no error for " << bytes;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(settings.Path().string()), std::string::npos);
    }
  }
}

}  // namespace
