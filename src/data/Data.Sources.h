#pragma once
// Where the service's data comes from: the settings file, read at every use, and the pools of the
// databases it names. The host owns one, as does --check; requests, the notifier and the
// diagnostics are handed it.

#include "Db.Connection.h"
#include "Settings.File.h"

#include <memory>
#include <string>
#include <utility>

namespace vorn {

struct TDataSources {
  explicit TDataSources(std::string ASettingsFile) : SettingsFile(std::move(ASettingsFile)) {}
  TDataSources(const TDataSources&) = delete;
  TDataSources& operator=(const TDataSources&) = delete;

  // The settings as the file holds them now; the parse is reused while the file is unchanged.
  std::shared_ptr<const TSettings> ReadSettings() const { return FSettings.Read(SettingsFile); }

  std::string SettingsFile;  // full path
  platform::TDbConnectionManager Pools;

 private:
  TSettingsReader FSettings;
};

}  // namespace vorn
