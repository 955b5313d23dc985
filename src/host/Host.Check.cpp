/*
 * Checks the settings file, both databases and the two outside services, and prints one line for
 * each result. CheckCommand gathers the addresses, RunChecks runs the checks side by side, each in
 * its own thread, and CheckLine words the outcome. Each check runs its body inside Attempt, so a
 * failure becomes text in a result and does not stop the others. The database checks share the
 * settings and pools of ASources.
 */
#include "Host.Check.h"

#include "Base.URL.h"
#include "Connection.Definition.h"
#include "Connection.Year.h"
#include "Db.Connection.h"
#include "Db.Cursor.h"
#include "Http.Client.h"
#include "Settings.File.h"
#include "Settings.Paths.h"
#include "Text.h"

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

#include <algorithm>
#include <chrono>
#include <exception>
#include <functional>
#include <future>

namespace vorn {
namespace {

// Runs ABody, whose failure becomes the result's error.
TCheckResult Attempt(std::string AName, const std::function<void(TCheckResult&)>& ABody) {
  TCheckResult result{std::move(AName), "", ""};
  try {
    ABody(result);
  } catch (const std::exception& e) {
    // ABody gets the result by reference, so a Target set before the failure is kept. An empty
    // message is replaced because CheckLine prints this text as the explanation.
    result.Error = e.what();
    if (result.Error.empty()) result.Error = "failed";
  }
  return result;
}

// Firebird's rdb$database has exactly one row, so the query needs no table of the service's own.
void AnswerOnce(platform::TDbConnection& AConnection) {
  platform::TCursorSpec spec;
  spec.Statement.Text = "select 1 from rdb$database";
  const platform::TCursor answer(AConnection, spec);
}

std::string Target(const platform::TConnectionParams& AParams) {
  return AParams.Server + "/" + AParams.Port + ":" + AParams.Database;
}

// Where a pooled definition points: "server/port:database" as registered, else as the settings
// give it now; "" when neither is known.
std::string DatabaseTarget(
    TDataSources& ASources, const std::string& ADefinition,
    const std::function<platform::TConnectionDefinition(const TSettings&)>& AFromSettings) {
  // The registered definition comes first because it is the one a connection really uses, even if
  // the file has changed since.
  if (const auto definition = ASources.Pools.Find(ADefinition)) return Target(definition->Params);
  try {
    return Target(AFromSettings(*ASources.ReadSettings()).Params);
  } catch (const std::exception&) {
    // CheckAccounting calls this while handling another failure, and a second one must not replace
    // it.
    return "";
  }
}

}  // namespace

std::string CurrentYear() {
  // tm_year counts from 1900: 125 gives "2025".
  return std::to_string(platform::LocalTime(std::chrono::system_clock::now()).tm_year + 1900);
}

std::string PrintableUrl(const std::string& AUrl) {
  auto parsed = boost::urls::parse_uri(AUrl);
  if (!parsed) return AUrl;
  boost::urls::url url(*parsed);
  // Drops the user name and password from the text to be printed; the request itself still uses
  // the full address.
  url.remove_userinfo();
  return std::string(url.buffer());
}

std::string CheckLine(const TCheckResult& AResult) {
  std::string line = AResult.Name;
  if (!AResult.Target.empty()) line += " (" + AResult.Target + ")";
  line += ": " + (AResult.Ok() ? std::string("ok") : AResult.Error);
  // The database client's messages run over several lines.
  std::replace_if(
      line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  return line;
}

TCheckResult CheckSettings(const std::string& ASettingsFile) {
  return Attempt("settings", [&](TCheckResult& AResult) {
    AResult.Target = ASettingsFile;
    // Calls the free function, so the file is parsed afresh without the cache. A missing required
    // key passes here, because its fault raises only when the value is used.
    ReadSettings(ASettingsFile);
  });
}

TCheckResult CheckAccounting(TDataSources& ASources, const std::string& AYear) {
  return Attempt("accounting database " + AYear, [&](TCheckResult& AResult) {
    const auto fromSettings = [&](const TSettings& ASettings) {
      return VornDefinition(ASettings, AYear);
    };
    const std::string name = VornDefinitionName(AYear);
    // The requests' own step, which drops a definition that never connected.
    platform::TDbConnection year;
    try {
      ConnectToYear(ASources, year, {{"exercicio", AYear}});
    } catch (const std::exception&) {
      // Asked after the attempt: the failed definition may be gone by now, and the target then
      // comes from the settings.
      AResult.Target = DatabaseTarget(ASources, name, fromSettings);
      throw;
    }
    AResult.Target = DatabaseTarget(ASources, name, fromSettings);
    AnswerOnce(year);
  });
}

TCheckResult CheckDictionary(TDataSources& ASources) {
  return Attempt("dictionary database", [&](TCheckResult& AResult) {
    const auto connection = NewFluxoConnection(ASources);
    auto& manager = ASources.Pools;
    AResult.Target = DatabaseTarget(ASources, connection->ConnectionDefName(), &FluxoDefinition);
    // Looked up before Open, so the failure branch hands over this very definition and not one
    // registered later under the same name.
    const auto definition = manager.Find(connection->ConnectionDefName());
    try {
      connection->Open();
    } catch (const std::exception&) {
      // A definition that never connected goes, so a corrected settings file applies next time.
      if (definition) manager.RemoveIfNeverConnected(definition);
      throw;
    }
    AnswerOnce(*connection);
  });
}

TCheckResult CheckReachable(const std::string& AName, const std::string& AUrl, long ATimeoutMs) {
  return Attempt(AName, [&](TCheckResult& AResult) {
    AResult.Target = PrintableUrl(AUrl);
    platform::THttpClientRequest request;
    request.Url = AUrl;
    request.ConnectTimeoutMs = ATimeoutMs;
    request.TimeoutMs = ATimeoutMs;
    try {
      platform::THttpClient::Send(request);
    } catch (const platform::EHttpClientError& e) {
      // An error answer below 500 still proves the service is up: 401 or 404 passes, 503 fails,
      // and so does status 0.
      if (e.Status == 0 || e.Status >= 500) throw;
    }
  });
}

std::vector<TCheckResult> RunChecks(TDataSources& ASources, const TCheckTargets& ATargets) {
  std::vector<std::future<TCheckResult>> running;
  const auto start = [&](std::function<TCheckResult()> ACheck) {
    running.push_back(std::async(std::launch::async, std::move(ACheck)));
  };
  const auto reach = [&](const char* AName, const std::string& AUrl) {
    // An empty address starts no check. The lambda copies the address, so the thread does not
    // depend on ATargets.
    if (!AUrl.empty())
      start([=, timeout = ATargets.HttpTimeoutMs] { return CheckReachable(AName, AUrl, timeout); });
  };
  start([&ASources] { return CheckSettings(ASources.SettingsFile); });
  start([&ASources, year = CurrentYear()] { return CheckAccounting(ASources, year); });
  start([&ASources] { return CheckDictionary(ASources); });
  reach("authentication service", ATargets.AuthUrl);
  reach("workflow service", ATargets.WorkflowUrl);
  std::vector<TCheckResult> results;
  // Collected in starting order, whichever finishes first, so the lines keep a fixed order.
  for (auto& check : running) results.push_back(check.get());
  return results;
}

int CheckCommand(TDataSources& ASources, std::FILE* AOut) {
  TCheckTargets targets;
  std::string noAddresses;
  try {
    const auto settings = ASources.ReadSettings();
    targets.AuthUrl = AuthUrl(*settings, TServiceBase::Interna);
    targets.WorkflowUrl = FluxoUrl(*settings, TServiceBase::Interna);
  } catch (const std::exception& e) {
    noAddresses = e.what();  // the settings file cannot be read
  }
  std::vector<TCheckResult> results = RunChecks(ASources, targets);
  // When the settings could not be read, RunChecks had no addresses and skipped both services, so
  // they are reported here with the reason.
  if (!noAddresses.empty())
    for (const char* name : {"authentication service", "workflow service"})
      results.push_back({name, "", noAddresses});
  bool allPassed = true;
  for (const auto& result : results) {
    std::fprintf(AOut, "%s\n", CheckLine(result).c_str());
    allPassed = allPassed && result.Ok();
  }
  return allPassed ? 0 : 1;
}

}  // namespace vorn
