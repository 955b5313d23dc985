// A notifier in a process of its own, for the tests that run several at once or kill one:
//   vorn_notifier_process SETTINGS LOG_FOLDER YEAR
// starts a notifier on the settings file given, its clock in June of YEAR, waits for its first
// cycle (the one Start asks for) and ends.

#include "Db.Connection.h"
#include "NotifierTest.h"
#include "Settings.Paths.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s SETTINGS LOG_FOLDER YEAR\n", argv[0]);
    return 2;
  }
  vorn::TNotifierOptions options;
  options.LogFolder = argv[2];
  const auto now = vorn::test::LocalTime(std::stoi(argv[3]), 6, 10, 12, 0, 0);
  options.Now = [now] { return now; };
  bool ran = false;
  {
    // The pools close before the client library's own teardown at exit, which would otherwise
    // come first and leave their connections unable to close.
    vorn::TDataSources sources(vorn::FullSettingsPath(argv[1]));
    sources.Pools.Start();
    vorn::TNotificacaoEmpenhoLiquidado notifier(sources, options);
    ran = vorn::test::StartAndAwaitFirstCycle(notifier);
  }
  return ran ? 0 : 1;
}
