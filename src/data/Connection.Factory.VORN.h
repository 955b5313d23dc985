#pragma once
// The pooled definition of the accounting database of one fiscal year.

#include "Connection.Factory.Intf.h"

namespace vorn {

// The login of the accounting databases: the settings keys of user and password, and the values
// taken when the settings leave them out. The pooled definitions and the connection test use it.
inline constexpr const char* kVornUserKey = "usuarioVorn";
inline constexpr const char* kVornDefaultUser = "WKVNLXG3";
inline constexpr const char* kVornPasswordKey = "senhaVorn";
inline constexpr const char* kVornDefaultPassword = "mulk";

class TConnectionVORN : public IConnection {
 public:
  explicit TConnectionVORN(TDataSources& ASources) : FSources(ASources) {}
  const std::string& Exercicio() const { return FExercicio; }
  TConnectionVORN& Exercicio(std::string AExercicio);

  std::unique_ptr<platform::TDbConnection> NewConnection() override;
  std::string ConnectionDefName() override;  // "VORN_Pooled_" + year
  TConnectionSettings ReadSettings() override;

  // The database file of year AYear under AFolder: <folder><sep>ARQ<year><sep>VORN<year>.FDB,
  // the separator being "/" when the folder has one, else "\".
  static std::string DatabasePath(const std::string& AFolder, const std::string& AYear);

 private:
  TConnectionSettings SettingsFrom(const boost::json::object& ASettings) const;
  TDataSources& FSources;
  std::string FExercicio;
};

}  // namespace vorn
