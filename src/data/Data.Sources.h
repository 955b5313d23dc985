#pragma once
// Where the service's data comes from: the settings file, read afresh at every use, and the pools
// of the databases it names. The host owns one, as does --check; requests, the notifier and the
// diagnostics are handed it.

#include "Db.Connection.h"
#include "Settings.File.h"

#include <boost/json/object.hpp>

#include <string>
#include <utility>

namespace vorn {

struct TDataSources {
  explicit TDataSources(std::string ASettingsFile) : SettingsFile(std::move(ASettingsFile)) {}
  TDataSources(const TDataSources&) = delete;
  TDataSources& operator=(const TDataSources&) = delete;

  boost::json::object ReadSettings() const { return TSettings::Read(SettingsFile); }

  std::string SettingsFile;  // full path
  platform::TDbConnectionManager Pools;
};

}  // namespace vorn
