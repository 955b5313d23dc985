// vorn-server: the host process of the vorn service.
#include "Connection.ClientLibrary.h"
#include "Db.Connection.h"
#include "Host.Check.h"
#include "Host.h"
#include "Http.Server.h"
#include "Settings.Paths.h"
#include "Text.h"

#include <signal.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace {

constexpr const char* kUsage =
    "usage: vorn-server [--listen ADDRESS:PORT] [--setup FILE] [--threads N]\n"
    "                   [--max-connections N] [--check] [--help] [--version]\n"
    "  --listen ADDRESS:PORT  address to serve on (default 0.0.0.0:9000)\n"
    "  --setup FILE           settings file (default: ../files/setup.json beside the executable)\n"
    "  --threads N            request worker threads (default 32)\n"
    "  --max-connections N    open connections at most; more wait to be accepted (default 1024)\n"
    "  --check                try the settings file, the current year's accounting database, the\n"
    "                         dictionary database and the authentication and workflow addresses,\n"
    "                         one line each ('ok' or the error); exit status 0 when all pass,\n"
    "                         else 1. Serves nothing\n"
    "  --help                 show this text\n"
    "  --version              show the version\n"
    "SIGTERM or SIGINT stops it gracefully (exit status 0); a second one during the stop ends it\n"
    "at once with exit status 143 (SIGTERM) or 130 (SIGINT).\n";

struct TOptions {
  std::string Listen = "0.0.0.0:9000";
  std::string Setup;
  int Threads = 32;
  std::size_t MaxConnections = 1024;
  bool Check = false;
};

[[noreturn]] void BadOption(const std::string& AMessage) {
  std::fprintf(stderr, "vorn-server: %s\n%s", AMessage.c_str(), kUsage);
  std::exit(2);
}

// Up to AMaxDigits decimal digits, nothing else.
std::optional<int> Digits(std::string_view AText, std::size_t AMaxDigits) {
  if (AText.size() > AMaxDigits || AText.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return vorn::platform::ParseWholeNumber<int>(AText);
}

// The port of ADDRESS:PORT, from 0 to 65535; nullopt when AValue is no such text.
std::optional<unsigned short> ListenPort(std::string_view AValue) {
  auto colon = AValue.rfind(':');
  if (colon == std::string::npos || colon == 0) return std::nullopt;
  const std::optional<int> port = Digits(AValue.substr(colon + 1), 5);
  if (!port || *port > 65535) return std::nullopt;
  return static_cast<unsigned short>(*port);
}

// A whole number from 1 to AMaxDigits nines.
int CountOption(std::string_view AName, const std::string& AValue, std::size_t AMaxDigits) {
  const std::optional<int> count = Digits(AValue, AMaxDigits);
  if (!count || *count < 1)
    BadOption(std::string(AName) + " wants a number from 1 to " + std::string(AMaxDigits, '9') +
              ", got '" + AValue + "'");
  return *count;
}

TOptions ParseOptions(int argc, char** argv) {
  TOptions o;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    auto value = [&](std::string_view AName) -> std::string {
      if (i + 1 >= argc) BadOption(std::string(AName) + " needs a value");
      return argv[++i];
    };
    if (a == "--help") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else if (a == "--version") {
      std::printf("vorn-server %d.%d.%d.%d\n", VORN_VERSION_MAJOR, VORN_VERSION_MINOR,
                  VORN_VERSION_PATCH, VORN_VERSION_TWEAK);
      std::exit(0);
    } else if (a == "--listen") {
      o.Listen = value(a);
      if (!ListenPort(o.Listen)) BadOption("--listen wants ADDRESS:PORT, got '" + o.Listen + "'");
    } else if (a == "--check") {
      o.Check = true;
    } else if (a == "--setup") {
      o.Setup = value(a);
    } else if (a == "--threads") {
      o.Threads = CountOption(a, value(a), 4);
    } else if (a == "--max-connections") {
      o.MaxConnections = static_cast<std::size_t>(CountOption(a, value(a), 6));
    } else {
      BadOption("unknown option '" + std::string(a) + "'");
    }
  }
  return o;
}

vorn::platform::TServerOptions ServerOptions(const TOptions& AOptions,
                                             vorn::platform::TDbConnectionManager& APools) {
  vorn::platform::TServerOptions o;
  auto colon = AOptions.Listen.rfind(':');
  o.Address = AOptions.Listen.substr(0, colon);
  if (o.Address.size() > 2 && o.Address.front() == '[' && o.Address.back() == ']')
    o.Address = o.Address.substr(1, o.Address.size() - 2);
  o.Port = *ListenPort(AOptions.Listen);
  o.Threads = AOptions.Threads;
  o.MaxConnections = AOptions.MaxConnections;
  o.CancelRunning = [&APools] { APools.CancelRunning(); };
  return o;
}

// The stop waits for running requests; an operator who will not wait sends the signal again.
void EndAtSecondSignal(sigset_t ASignals) {
  std::thread([ASignals] {
    int signal = 0;
    sigwait(&ASignals, &signal);
    std::fprintf(stderr, "vorn-server: second stop signal, ending at once\n");
    std::_Exit(128 + signal);
  }).detach();
}

// --check: the databases are reached with the client library the service would load.
int Check(const std::string& ASettingsFile) {
  vorn::TDataSources sources(ASettingsFile);
  const vorn::TDriverLinkConfiguration driver(sources.Pools);
  return vorn::CheckCommand(sources, stdout);
}

}  // namespace

int main(int argc, char** argv) {
  TOptions options = ParseOptions(argc, argv);
  const std::string settingsFile =
      options.Setup.empty() ? vorn::DefaultSettingsFile() : vorn::FullSettingsPath(options.Setup);
  if (options.Check) return Check(settingsFile);

  // SIGINT and SIGTERM are taken by sigwait below; blocked before any thread starts so that no
  // other thread receives them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  std::unique_ptr<vorn::THost> host;
  try {
    vorn::THostOptions start;
    start.SettingsFile = settingsFile;
    start.Listen = [&](vorn::THost& AHost) {
      auto serverOptions = ServerOptions(options, AHost.Sources->Pools);
      serverOptions.Metrics = AHost.Metrics->Http;
      AHost.Server = std::make_unique<vorn::platform::THttpServer>(
          std::move(serverOptions), [&AHost](vorn::platform::THttpRequest& ARequest) {
            return AHost.Router.Handle(ARequest);
          });
      AHost.Server->Start();
    };
    host = vorn::StartHost(start);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vorn-server: start-up failed: %s\n", e.what());
    return 1;
  }
  std::fprintf(stderr, "vorn-server: serving on %s\n", options.Listen.c_str());

  int signal = 0;
  sigwait(&stopSignals, &signal);
  std::fprintf(stderr, "vorn-server: stopping\n");
  EndAtSecondSignal(stopSignals);
  host->Unload();
  host->Sources->Pools.ShutdownClientLibrary();
  std::fprintf(stderr, "vorn-server: stopped\n");
  return 0;
}
