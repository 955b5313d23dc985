/*
 * Checks the database path for a year and the ordered name and value lines that describe a pooled
 * connection. Nothing is opened or read from a file: the inputs are literals and the results are
 * compared whole. The line test covers one parameter set that ends with a dialect and one that
 * ends with the character set.
 */
#include "Connection.Factory.VORN.h"

#include <gtest/gtest.h>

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
  // "D:\\dados" and "D:\\dados\\" must lead to the same file, so a separator is added only where
  // the folder lacks one. The year is used both for the folder and the file.
  for (const auto& [folder, path] : cases)
    EXPECT_EQ(TConnectionVORN::DatabasePath(folder, "2024"), path) << folder;
}

TEST(ConnectionVORN, TheDefinitionsParameterLinesComeInTheirOrder) {
  const TConnectionSettings settings{"db.local", "3050", "/x/ARQ1/VORN1.FDB", ""};
  // Server, port and database come from the settings, the user and password from the arguments,
  // and the character set and dialect from the last list.
  const auto lines = PooledDefinitionLines(settings, "U", "P", {"", "", "", "", "WIN1252", "3"});
  const platform::TConnectionParams expected{{"DriverID", "FB"},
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
  // The comparison covers position as well as content, so moving a line or adding one fails the
  // test even if the values are right.
  EXPECT_EQ(lines, expected);
  // Looking at the last entry is enough here: it shows that no SQLDialect line follows the
  // character set.
  const auto dictionary = PooledDefinitionLines(settings, "U", "P", {"", "", "", "", "utf8", ""});
  EXPECT_EQ(dictionary.back(), (std::pair<std::string, std::string>{"CharacterSet", "utf8"}));
}

}  // namespace
}  // namespace vorn::test
