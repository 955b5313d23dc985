#pragma once
// Databases of a test's own on the private Firebird server named by VORN_TEST_FB_HOST,
// VORN_TEST_FB_PORT, VORN_TEST_FB_PASSWORD (SYSDBA's) and VORN_TEST_FB_DATA (where files go).
// Each bed makes a fresh folder under VORN_TEST_FB_DATA holding, per fiscal year, the accounting
// database ARQ<year>/VORN<year>.FDB built from db/accounting/schema.sql, and a dictionary
// database built from db/dictionary/schema.sql; writes a settings file naming them and makes it
// the service's settings file. Everything it made is removed with it.

#include "Db.Connection.h"
#include "Db.Types.h"

#include <boost/json/object.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace vorn::test {

class FbTestBed {
 public:
  // True when the environment names a server; tests skip otherwise.
  static bool Available();

  explicit FbTestBed(std::vector<int> AYears = {2024});
  ~FbTestBed();
  FbTestBed(const FbTestBed&) = delete;
  FbTestBed& operator=(const FbTestBed&) = delete;

  const std::string& Host() const { return FHost; }
  const std::string& Port() const { return FPort; }
  const std::string& Password() const { return FPassword; }
  // The folder the per-year folders lie in (the settings' "bancoVorn").
  std::string Folder() const { return FFolder.string(); }
  std::string AccountingFile(int AYear) const;
  std::string DictionaryFile() const;
  std::string SettingsPath() const;

  // Creates the accounting database of another year.
  void AddYear(int AYear);
  // Writes the settings file: the keys naming this bed's databases, then AOverrides on top (a
  // null member removes the key).
  void WriteSettings(const boost::json::object& AOverrides = {}) const;

  platform::TConnectionParams AccountingParams(int AYear) const;
  platform::TConnectionParams DictionaryParams() const;
  // Runs statements separated by ";" on a database, each committed.
  void Exec(int AYear, const std::string& AScript) const;
  void ExecDictionary(const std::string& AScript) const;
  // First column of the first row of ASql on the accounting database of AYear (null when none).
  platform::TValue Scalar(int AYear, const std::string& ASql) const;

 private:
  void Create(const std::string& AFile, const std::string& ACharset,
              const std::filesystem::path& ASchema, const platform::TConnectionParams& AParams);

  std::string FHost, FPort, FPassword;
  std::filesystem::path FFolder;
};

}  // namespace vorn::test
