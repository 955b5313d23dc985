#include "FbTestBed.h"

#include "Db.Query.h"
#include "Settings.Paths.h"

#include <boost/json/serialize.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vorn::test {

namespace fs = std::filesystem;
using platform::TConnectionParams;

namespace {

std::string Env(const char* AName) {
  const char* Value = std::getenv(AName);
  return Value ? Value : "";
}

std::string ReadFileOrEmpty(const fs::path& APath) {
  std::ifstream In(APath, std::ios::binary);
  std::ostringstream Text;
  Text << In.rdbuf();
  return Text.str();
}

fs::path MakeFreshFolder(const std::string& AParent) {
  fs::create_directories(AParent);
  std::string Template = (fs::path(AParent) / "bed-XXXXXX").string();
  if (!mkdtemp(Template.data())) throw std::runtime_error("Cannot make a folder under " + AParent);
  return Template;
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
  try {
    Create(DictionaryFile(), "UTF8", fs::path(VORN_SOURCE_DIR) / "db/dictionary/schema.sql",
           DictionaryParams());
    for (const int Year : AYears) AddYear(Year);
    WriteSettings();
  } catch (...) {
    std::error_code Ec;
    fs::remove_all(FFolder, Ec);
    throw;
  }
  TIOUtils::SetSetupFile(SettingsPath());
}

FbTestBed::~FbTestBed() {
  std::error_code Ec;
  fs::remove_all(FFolder, Ec);
}

std::string FbTestBed::AccountingFile(int AYear) const {
  const auto Year = std::to_string(AYear);
  return (FFolder / ("ARQ" + Year) / ("VORN" + Year + ".FDB")).string();
}

std::string FbTestBed::DictionaryFile() const {
  return (FFolder / "DICIONARIO.FDB").string();
}

std::string FbTestBed::SettingsPath() const {
  return (FFolder / "files" / "setup.json").string();
}

void FbTestBed::AddYear(int AYear) {
  fs::create_directories(fs::path(AccountingFile(AYear)).parent_path());
  Create(AccountingFile(AYear), "WIN1252", fs::path(VORN_SOURCE_DIR) / "db/accounting/schema.sql",
         AccountingParams(AYear));
}

void FbTestBed::Create(const std::string& AFile, const std::string& ACharset,
                       const fs::path& ASchema, const TConnectionParams& AParams) {
  platform::CreateDatabase("create database '" + FHost + "/" + FPort + ":" + AFile +
                           "' user 'SYSDBA' password '" + FPassword +
                           "' page_size 8192 default character set " + ACharset);
  const auto Schema = ReadFileOrEmpty(ASchema);
  // Throwaway databases need no synchronous writes; building the schema is many commits.
  auto Params = AParams;
  Params.emplace_back("ForcedWrites", "False");
  platform::TDbConnection Connection;
  Connection.Params(Params);
  platform::ExecuteScript(Connection, Schema);
}

void FbTestBed::WriteSettings(const boost::json::object& AOverrides) const {
  boost::json::object Settings{
      {"servidorVorn", FHost},    {"portaVorn", FPort},
      {"bancoVorn", Folder()},    {"usuarioVorn", "SYSDBA"},
      {"senhaVorn", FPassword},   {"servidorFluxo", FHost},
      {"portaFluxo", FPort},      {"bancoFluxo", DictionaryFile()},
      {"usuarioFluxo", "SYSDBA"}, {"senhaFluxo", FPassword},
  };
  for (const auto& Member : AOverrides) {
    if (Member.value().is_null())
      Settings.erase(Member.key());
    else
      Settings[Member.key()] = Member.value();
  }
  fs::create_directories(fs::path(SettingsPath()).parent_path());
  std::ofstream(SettingsPath(), std::ios::binary | std::ios::trunc)
      << boost::json::serialize(Settings);
}

namespace {

TConnectionParams ParamsFor(const FbTestBed& ABed, const std::string& AFile,
                            const std::string& ACharset) {
  return {{"DriverID", "FB"},    {"Server", ABed.Host()},    {"Port", ABed.Port()},
          {"Database", AFile},   {"User_Name", "SYSDBA"},    {"Password", ABed.Password()},
          {"Protocol", "TCPIP"}, {"CharacterSet", ACharset}, {"SQLDialect", "3"}};
}

void Run(const TConnectionParams& AParams, const std::string& AScript) {
  platform::TDbConnection Connection;
  Connection.Params(AParams);
  platform::ExecuteScript(Connection, AScript);
}

}  // namespace

TConnectionParams FbTestBed::AccountingParams(int AYear) const {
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
  platform::TDbConnection Connection;
  Connection.Params(AccountingParams(AYear));
  platform::TQuery Query;
  Query.Connection(&Connection).SQL({ASql});
  Query.Open();
  return Query.Eof() ? platform::TValue{} : Query.Value(0);
}

}  // namespace vorn::test
