#include "Connection.Factory.VORN.h"

#include <gtest/gtest.h>

namespace vorn::test {
namespace {

TEST(ConnectionVORN, TheYearsDatabaseLiesInItsOwnFolderUnderTheSetting) {
  const std::vector<std::pair<std::string, std::string>> Cases{
      {"D:\\dados", "D:\\dados\\ARQ2024\\VORN2024.FDB"},
      {"D:\\dados\\", "D:\\dados\\ARQ2024\\VORN2024.FDB"},
      {"/srv/dados", "/srv/dados/ARQ2024/VORN2024.FDB"},
      {"/srv/dados/", "/srv/dados/ARQ2024/VORN2024.FDB"},
      {"/srv/dados/ ", "/srv/dados/ ARQ2024/VORN2024.FDB"},  // blanks only matter for the check
      {"C:/mixed\\dir", "C:/mixed\\dir/ARQ2024/VORN2024.FDB"},
  };
  for (const auto& [Folder, Path] : Cases)
    EXPECT_EQ(TConnectionVORN::DatabasePath(Folder, "2024"), Path) << Folder;
}

TEST(ConnectionVORN, TheDefinitionsParameterLinesComeInTheirOrder) {
  const TConnectionSettings Settings{"db.local", "3050", "/x/ARQ1/VORN1.FDB", ""};
  const auto Lines = PooledDefinitionLines(Settings, "U", "P", {"", "", "", "", "WIN1252", "3"});
  const platform::TConnectionParams Expected{{"DriverID", "FB"},
                                             {"Server", "db.local"},
                                             {"Port", "3050"},
                                             {"Database", "/x/ARQ1/VORN1.FDB"},
                                             {"User_Name", "U"},
                                             {"Password", "P"},
                                             {"Pooled", "True"},
                                             {"POOL_MaximumItems", "1000"},
                                             {"POOL_CleanupTimeout", "60000"},
                                             {"POOL_ExpireTimeout", "60000"},
                                             {"Protocol", "TCPIP"},
                                             {"CharacterSet", "WIN1252"},
                                             {"SQLDialect", "3"}};
  EXPECT_EQ(Lines, Expected);
  const auto Dictionary = PooledDefinitionLines(Settings, "U", "P", {"", "", "", "", "utf8", ""});
  EXPECT_EQ(Dictionary.back(), (std::pair<std::string, std::string>{"CharacterSet", "utf8"}));
}

}  // namespace
}  // namespace vorn::test
