/*
 * Builds a throwaway set of Firebird databases for a test: a fresh folder with one dictionary
 * database, one accounting database per year and a settings file that points to them. The
 * constructor creates these in turn and then hands the settings path to the shared test sources;
 * the destructor removes the folder. The server is named by environment variables, so callers
 * should ask Available first. Scripts and queries each open a connection of their own, with
 * parameters derived from the year or the dictionary.
 */
#include "FbTestBed.h"

#include "Db.Cursor.h"
#include "Settings.Paths.h"
#include "TestSources.h"

#include <boost/json/serialize.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vorn::test {

namespace fs = std::filesystem;
using platform::TConnectionParams;

namespace {

// An unset variable and an empty one both read as "", and Available treats them alike.
std::string Env(const char* AName) {
  const char* value = std::getenv(AName);
  return value ? value : "";
}

std::string ReadFileOrEmpty(const fs::path& APath) {
  std::ifstream in(APath, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

fs::path MakeFreshFolder(const std::string& AParent) {
  fs::create_directories(AParent);
  // mkdtemp replaces the six X in place, so it needs a writable string, which afterwards holds the
  // real folder name.
  std::string pattern = (fs::path(AParent) / "bed-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("Cannot make a folder under " + AParent);
  return pattern;
}

}  // namespace

bool FbTestBed::Available() {
  return !Env("VORN_TEST_FB_HOST").empty() && !Env("VORN_TEST_FB_PORT").empty() &&
         !Env("VORN_TEST_FB_PASSWORD").empty() && !Env("VORN_TEST_FB_DATA").empty();
}

FbTestBed::FbTestBed(std::vector<int> AYears)
    : FHost(Env("VORN_TEST_FB_HOST")),
      FPort(Env("VORN_TEST_FB_PORT")),
      FPassword(Env("VORN_TEST_FB_PASSWORD")) {
  if (!Available()) throw std::runtime_error("VORN_TEST_FB_* do not name a Firebird server");
  FFolder = MakeFreshFolder(Env("VORN_TEST_FB_DATA"));
  // The destructor does not run when a constructor throws, so the folder has to be removed here.
  // The error code keeps a failed removal from replacing the original exception.
  try {
    Create(DictionaryFile(), "UTF8", fs::path(VORN_SOURCE_DIR) / "db/dictionary/schema.sql",
           DictionaryParams());
    for (const int year : AYears) AddYear(year);
    WriteSettings();
  } catch (...) {
    std::error_code ec;
    fs::remove_all(FFolder, ec);
    throw;
  }
  // Done last, so a failed construction leaves the previous settings path in place.
  TestSources().SettingsFile = SettingsPath();
}

FbTestBed::~FbTestBed() {
  std::error_code ec;
  fs::remove_all(FFolder, ec);
}

// For 2024 this is ARQ2024/VORN2024.FDB under the bed's folder.
std::string FbTestBed::AccountingFile(int AYear) const {
  const auto year = std::to_string(AYear);
  return (FFolder / ("ARQ" + year) / ("VORN" + year + ".FDB")).string();
}

std::string FbTestBed::DictionaryFile() const {
  return (FFolder / "DICIONARIO.FDB").string();
}

std::string FbTestBed::SettingsPath() const {
  return (FFolder / "files" / "setup.json").string();
}

void FbTestBed::AddYear(int AYear) {
  // The folder must exist before the server is asked to create a file in it. The same path is used
  // locally and sent to the server, so both must see the data folder under one name.
  fs::create_directories(fs::path(AccountingFile(AYear)).parent_path());
  Create(AccountingFile(AYear), "WIN1252", fs::path(VORN_SOURCE_DIR) / "db/accounting/schema.sql",
         AccountingParams(AYear));
}

void FbTestBed::Create(const std::string& AFile, const std::string& ACharset,
                       const fs::path& ASchema, const TConnectionParams& AParams) {
  // The database is named as host/port:file, so it is created through the server rather than by
  // opening the file locally.
  platform::CreateDatabase(*TestSources().Pools.Client(),
                           "create database '" + FHost + "/" + FPort + ":" + AFile +
                               "' user 'SYSDBA' password '" + FPassword +
                               "' page_size 8192 default character set " + ACharset);
  const auto schema = ReadFileOrEmpty(ASchema);
  // Throwaway databases need no synchronous writes; building the schema is many commits.
  auto params = AParams;
  // Changes a local copy: only the connection that builds the schema gets this setting.
  params.ForcedWrites = false;
  platform::TDbConnection connection;
  connection.Params(params);
  platform::ExecuteScript(connection, schema);
}

void FbTestBed::WriteSettings(const boost::json::object& AOverrides) const {
  // bancoVorn names the folder that holds the year databases, while bancoFluxo names the
  // dictionary file itself.
  boost::json::object settings{
      {"servidorVorn", FHost},    {"portaVorn", FPort},
      {"bancoVorn", Folder()},    {"usuarioVorn", "SYSDBA"},
      {"senhaVorn", FPassword},   {"servidorFluxo", FHost},
      {"portaFluxo", FPort},      {"bancoFluxo", DictionaryFile()},
      {"usuarioFluxo", "SYSDBA"}, {"senhaFluxo", FPassword},
  };
  // Applied over the defaults: {"portaVorn": null} drops that key from the file, another value
  // replaces or adds it. A null itself can therefore not be written this way.
  for (const auto& member : AOverrides) {
    if (member.value().is_null())
      settings.erase(member.key());
    else
      settings[member.key()] = member.value();
  }
  // The file is rewritten whole, so overrides from an earlier call do not carry over.
  fs::create_directories(fs::path(SettingsPath()).parent_path());
  std::ofstream(SettingsPath(), std::ios::binary | std::ios::trunc)
      << boost::json::serialize(settings);
}

namespace {

TConnectionParams ParamsFor(const FbTestBed& ABed, const std::string& AFile,
                            const std::string& ACharset) {
  return {.Server = ABed.Host(),
          .Port = ABed.Port(),
          .Database = AFile,
          .User = "SYSDBA",
          .Password = ABed.Password(),
          .CharacterSet = ACharset,
          .Dialect = 3};
}

void Run(const TConnectionParams& AParams, const std::string& AScript) {
  platform::TDbConnection connection;
  connection.Params(AParams);
  platform::ExecuteScript(connection, AScript);
}

}  // namespace

TConnectionParams FbTestBed::AccountingParams(int AYear) const {
  // The character set here must stay the one AddYear creates the database with; the dictionary
  // likewise uses UTF8 in both places.
  return ParamsFor(*this, AccountingFile(AYear), "WIN1252");
}

TConnectionParams FbTestBed::DictionaryParams() const {
  return ParamsFor(*this, DictionaryFile(), "UTF8");
}

void FbTestBed::Exec(int AYear, const std::string& AScript) const {
  Run(AccountingParams(AYear), AScript);
}

void FbTestBed::ExecDictionary(const std::string& AScript) const {
  Run(DictionaryParams(), AScript);
}

platform::TValue FbTestBed::Scalar(int AYear, const std::string& ASql) const {
  platform::TDbConnection connection;
  connection.Params(AccountingParams(AYear));
  const platform::TCursor cursor(connection, {"", {ASql, {}}, {}, {}});
  // Only the first column of the first row is read; a query without rows gives a default TValue.
  return cursor.Eof() ? platform::TValue{} : cursor.Value(0);
}

}  // namespace vorn::test
