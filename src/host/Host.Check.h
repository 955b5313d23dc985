#pragma once
// Whether the service can work: its settings file reads, the databases it needs answer and the
// services it calls are reachable. The ready route and "vorn-server --check" run these checks.
// Each check is bounded by the time-outs of its client (database connect, pool wait, HTTP), and
// the checks run side by side, so the slowest one bounds the whole. No message carries a password
// or a key: database errors are the client's, addresses are shown without user information.

#include "Data.Sources.h"

#include <cstdio>
#include <string>
#include <vector>

namespace vorn {

struct TCheckResult {
  std::string Name;    // "settings", "accounting database 2026", "dictionary database", ...
  std::string Target;  // what was tried (file, server:database, address); "" when not known
  std::string Error;   // empty when the check passed
  bool Ok() const { return Error.empty(); }
};

struct TCheckTargets {
  std::string AuthUrl;      // the authentication service's address
  std::string WorkflowUrl;  // the workflow service's address; empty: not checked
  long HttpTimeoutMs = 5'000;
};

// The settings file, the current year's accounting database, the dictionary database and the
// addresses of ATargets that are not empty, in that order.
// The settings and the databases are those of ASources.
std::vector<TCheckResult> RunChecks(TDataSources& ASources, const TCheckTargets& ATargets);

// The checks one by one.
TCheckResult CheckSettings(const std::string& ASettingsFile);
// A statement on a pooled connection of the year's accounting database.
TCheckResult CheckAccounting(TDataSources& ASources, const std::string& AYear);
// A statement on a pooled connection of the dictionary database.
TCheckResult CheckDictionary(TDataSources& ASources);
// Any answer below 500 counts as reachable; no answer, or 500 and above (a proxy in front of a
// service that is down), does not.
TCheckResult CheckReachable(const std::string& AName, const std::string& AUrl, long ATimeoutMs);

// The current year (local time), the year whose database the notifier works on.
std::string CurrentYear();
// AUrl without its user information ("http://user:password@host/" -> "http://host/").
std::string PrintableUrl(const std::string& AUrl);
// "<name> (<target>): ok" or "<name> (<target>): <error>", on one line.
std::string CheckLine(const TCheckResult& AResult);

// The command-line check: the settings file as the service reads it, the current year's
// accounting database, the dictionary database and the addresses of the authentication and
// workflow services from the settings. One line per check to AOut; 0 when all pass, else 1.
int CheckCommand(TDataSources& ASources, std::FILE* AOut);

}  // namespace vorn
