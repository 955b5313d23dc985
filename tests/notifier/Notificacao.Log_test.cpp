// The notifier's log file: its name and folder, the line format and appending.

#include "Notificacao.Log.h"
#include "NotifierTest.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vorn::test {
namespace {

namespace fs = std::filesystem;

std::string Content(const fs::path& AFile) {
  std::ifstream in(AFile, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(NotificacaoLog, OneLineAnEventAppendedInAFolderItCreates) {
  const fs::path folder =
      fs::temp_directory_path() / ("vorn-notifier-log-" + std::to_string(::getpid())) / "logs";
  fs::remove_all(folder.parent_path());
  auto now = LocalTime(2024, 3, 5, 9, 7, 3);
  TNotificacaoLog log(folder.string(), [&] { return now; });
  EXPECT_EQ(fs::path(log.FilePath()), folder / "log-notificacao-empenho-liquidado.txt");

  log.Write("Conectando no banco de dados...");
  now = LocalTime(2024, 12, 31, 23, 59, 59);
  log.Write("Primeira linha\r\nsegunda linha");
  EXPECT_EQ(Content(log.FilePath()),
            "05/03/2024 09:07:03: Conectando no banco de dados...\r\n"
            "31/12/2024 23:59:59: Primeira linha\r\nsegunda linha\r\n");

  // A second writer on the same file appends to what is there.
  TNotificacaoLog again(folder.string(), [&] { return now; });
  again.Write("mais");
  EXPECT_TRUE(Content(log.FilePath()).ends_with("segunda linha\r\n31/12/2024 23:59:59: mais\r\n"));
  fs::remove_all(folder.parent_path());
}

TEST(NotificacaoLog, AFileThatCannotBeWrittenLosesTheLineWithoutRaising) {
  const fs::path blocker =
      fs::temp_directory_path() / ("vorn-notifier-blocker-" + std::to_string(::getpid()));
  std::ofstream(blocker) << "a file where the folder should be";
  TNotificacaoLog log((blocker / "logs").string(), [] { return std::chrono::system_clock::now(); });
  EXPECT_NO_THROW(log.Write("perdida"));
  fs::remove(blocker);
}

}  // namespace
}  // namespace vorn::test
