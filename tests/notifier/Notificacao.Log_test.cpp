// The notifier's log file: its name and folder, the line format and appending.

#include "Notificacao.Log.h"
#include "NotifierTest.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace vorn::test {
namespace {

namespace fs = std::filesystem;

// Writes through the log class with a clock under the test's control and compares what ends up in
// the file. Content returns the raw bytes, opened in binary mode so that the CRLF line ends are
// seen as written. Folder names carry the process id, which keeps runs side by side apart.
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
  // The clock refers to the local variable, so assigning now sets the time of the next line.
  TNotificacaoLog log(folder.string(), [&] { return now; });
  EXPECT_EQ(fs::path(log.FilePath()), folder / "log-notificacao-empenho-liquidado.txt");

  log.Write("Conectando no banco de dados...");
  now = LocalTime(2024, 12, 31, 23, 59, 59);
  log.Write("Primeira linha\r\nsegunda linha");
  // A line break inside a message is kept, and the part after it gets no time of its own.
  EXPECT_EQ(Content(log.FilePath()),
            "05/03/2024 09:07:03: Conectando no banco de dados...\r\n"
            "31/12/2024 23:59:59: Primeira linha\r\nsegunda linha\r\n");

  // A second writer on the same file appends to what is there.
  TNotificacaoLog again(folder.string(), [&] { return now; });
  again.Write("mais");
  EXPECT_TRUE(Content(log.FilePath()).ends_with("segunda linha\r\n31/12/2024 23:59:59: mais\r\n"));
  fs::remove_all(folder.parent_path());
}

TEST(NotificacaoLog, LinesOfWritersAtTheSameTimeStayWholeAndInUtf8) {
  TLogFolder folder("vorn-notifier-log-writers-" + std::to_string(::getpid()));
  const auto now = [] { return LocalTime(2024, 3, 5, 9, 7, 3); };
  constexpr int kLines = 300;
  auto writer = [&](std::string AName) {
    TNotificacaoLog log(folder.Path(), now);  // each writer opens the file on its own
    for (int i = 0; i < kLines; ++i) log.Write(AName + " não " + std::to_string(i));
  };
  std::thread first(writer, "A"), second(writer, "B");
  first.join();
  second.join();

  const auto messages = LoggedMessages(TNotificacaoLog(folder.Path(), now));
  ASSERT_EQ(messages.size(), 2u * kLines);
  // The writers may interleave in any way, but each one's lines must keep their order, so there is
  // a counter for each: after "A 0" and "B 0" the next A line must be 1. A lost, doubled or torn
  // line breaks the sequence.
  int next[2] = {0, 0};
  for (const auto& message : messages) {
    const int writerIndex = message[0] == 'A' ? 0 : 1;
    EXPECT_EQ(message,
              std::string(1, message[0]) + " n\xC3\xA3o " + std::to_string(next[writerIndex]++));
  }
  EXPECT_EQ(next[0], kLines);
  EXPECT_EQ(next[1], kLines);
}

TEST(NotificacaoLog, AFileThatCannotBeWrittenLosesTheLineWithoutRaising) {
  const fs::path blocker =
      fs::temp_directory_path() / ("vorn-notifier-blocker-" + std::to_string(::getpid()));
  // With a regular file at this path, the logs folder beneath it cannot be created, so the write
  // has nowhere to go.
  std::ofstream(blocker) << "a file where the folder should be";
  TNotificacaoLog log((blocker / "logs").string(), [] { return std::chrono::system_clock::now(); });
  EXPECT_NO_THROW(log.Write("perdida"));
  fs::remove(blocker);
}

}  // namespace
}  // namespace vorn::test
