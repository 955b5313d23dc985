/*
 * Checks how the settings turn into database definitions, without opening a connection. Settings
 * text is parsed in memory, the accounting and dictionary definitions are built from it, and their
 * parameters and pool limits are compared with expected values. The year enters only through the
 * accounting path, which is also tested alone. Incomplete settings must fail with an error that
 * carries a status and names the key.
 */
#include "Connection.Definition.h"
#include "Http.Types.h"

#include <gtest/gtest.h>

#include <chrono>

namespace vorn::test {
namespace {

TEST(ConnectionVORN, TheYearsDatabaseLiesInItsOwnFolderUnderTheSetting) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"D:\\dados", "D:\\dados\\ARQ2024\\VORN2024.FDB"},
      {"D:\\dados\\", "D:\\dados\\ARQ2024\\VORN2024.FDB"},
      {"/srv/dados", "/srv/dados/ARQ2024/VORN2024.FDB"},
      {"/srv/dados/", "/srv/dados/ARQ2024/VORN2024.FDB"},
      {"/srv/dados/ ", "/srv/dados/ ARQ2024/VORN2024.FDB"},  // blanks only matter for the check
      {"C:/mixed\\dir", "C:/mixed\\dir/ARQ2024/VORN2024.FDB"},
  };
  // The year appears twice, in the folder and in the file name. The separator follows the folder's
  // own style: backslashes alone keep backslashes, while a folder mixing both kinds gets "/". A
  // closing separator is not doubled.
  for (const auto& [folder, path] : cases)
    EXPECT_EQ(VornDatabasePath(folder, "2024"), path) << folder;
}

TEST(ConnectionVORN, TheDefinitionsComeFromTheSettingsPooledAlike) {
  // One port is a number and the other a string on purpose; both must come out as text, "3050" and
  // "3051". No user or password is given for the dictionary, so its definition has to supply them
  // itself.
  const auto settings = ParseSettings(
      R"({"servidorVorn": "db.local", "portaVorn": 3050, "bancoVorn": "/x",
          "usuarioVorn": "U", "senhaVorn": "P",
          "servidorFluxo": "dic.local", "portaFluxo": "3051", "bancoFluxo": "/d/DIC.FDB"})",
      "setup.json");
  // For year "1" and folder "/x" the path becomes "/x/ARQ1/VORN1.FDB", whereas the dictionary path
  // is taken from the settings as it stands.
  const struct TCase {
    platform::TConnectionDefinition Definition;
    platform::TConnectionParams Params;
  } cases[] = {
      {VornDefinition(settings, "1"),
       {"db.local", "3050", "/x/ARQ1/VORN1.FDB", "U", "P", "WIN1252", 3}},
      {FluxoDefinition(settings),
       {"dic.local", "3051", "/d/DIC.FDB", "PKWGLU", "tumbex", "utf8", 3}},
  };
  for (const auto& [definition, params] : cases) {
    SCOPED_TRACE(params.Database);
    EXPECT_EQ(definition.DriverId, "FB");
    EXPECT_EQ(definition.Params.Server, params.Server);
    EXPECT_EQ(definition.Params.Port, params.Port);
    EXPECT_EQ(definition.Params.Database, params.Database);
    EXPECT_EQ(definition.Params.User, params.User);
    EXPECT_EQ(definition.Params.Password, params.Password);
    EXPECT_EQ(definition.Params.CharacterSet, params.CharacterSet);
    EXPECT_EQ(definition.Params.Dialect, params.Dialect);
    // Forced writes stay unset, not false, so the definition expresses no choice about them.
    EXPECT_FALSE(definition.Params.ForcedWrites.has_value());
    EXPECT_TRUE(definition.Pool.Pooled);
    EXPECT_EQ(definition.Pool.MaximumItems, 1000);
    EXPECT_EQ(definition.Pool.CleanupTimeout, std::chrono::milliseconds(60000));
    EXPECT_EQ(definition.Pool.ExpireTimeout, std::chrono::milliseconds(60000));
  }
}

TEST(ConnectionVORN, AMissingKeyIsNamedInTheOrderTheSettingsListThem) {
  const struct TCase {
    const char* Settings;
    const char* Message;
  } cases[] = {
      {R"({})", "The settings file has no value for \"servidorVorn\""},
      {R"({"servidorVorn": "h", "bancoVorn": "/x"})",
       "The settings file has no value for \"portaVorn\""},
      {R"({"servidorVorn": "h", "portaVorn": null})",
       "The settings file has no value for \"portaVorn\""},
      {R"({"servidorVorn": "h", "portaVorn": 1})",
       "The settings file has no value for \"bancoVorn\""},
  };
  // Keys are checked in a fixed order of server, port, then database, so empty settings report
  // only "servidorVorn". A null counts as no value, as the third case shows with "portaVorn".
  for (const auto& c : cases) {
    const auto settings = ParseSettings(c.Settings, "setup.json");
    try {
      VornDefinition(settings, "2024");
      ADD_FAILURE() << "no error for " << c.Settings;
    } catch (const platform::EHttpError& e) {
      EXPECT_EQ(e.Status, 500) << c.Settings;
      EXPECT_STREQ(e.what(), c.Message) << c.Settings;
    }
  }
}

}  // namespace
}  // namespace vorn::test
