#include "Connection.Year.h"

#include "Connection.Definition.h"
#include "Db.Error.h"
#include "Http.Types.h"

#include <algorithm>

namespace vorn {

namespace {

// Exactly four decimal digits. The year becomes part of a file path and of a definition name: any
// other text could point elsewhere, and every distinct text would register a pool of its own.
bool IsYear(const std::string& AText) {
  return AText.size() == 4 &&
         std::all_of(AText.begin(), AText.end(), [](char c) { return c >= '0' && c <= '9'; });
}

platform::EHttpError NoDataFor(const std::string& AYear) {
  return platform::EHttpError(
      500,
      "Erro ao se conectar com o banco de dados do VORN. Não existem dados para o exercício de " +
          AYear);
}

// A definition whose connections all failed from the start is dropped again, so years without a
// database leave nothing registered and the next request tries afresh. Another request may drop
// the definition between this one's registering and connecting; this one then registers it anew.
void Connect(TDataSources& ASources, platform::TDbConnection& AConnection,
             const std::string& AYear) {
  constexpr int kAttempts = 3;
  auto& manager = ASources.Pools;
  AConnection.Pools(ASources.Pools);
  for (int attempt = 1;; ++attempt) {
    const auto name = DefineVorn(ASources, AYear);
    const auto definition = manager.Find(name);
    AConnection.ConnectionDefName(name);
    try {
      AConnection.Open();
      return;
    } catch (const std::exception&) {
      const bool droppedMeanwhile = !definition || manager.Find(name) != definition;
      if (definition) manager.RemoveIfNeverConnected(definition);
      if (!droppedMeanwhile || attempt == kAttempts) throw;
    }
  }
}

}  // namespace

void ConnectToYear(TDataSources& ASources, platform::TDbConnection& AConnection,
                   const std::map<std::string, std::string>& AQueryParams) {
  const auto it = AQueryParams.find("exercicio");
  if (it == AQueryParams.end())
    throw platform::EHttpError(500, "Informe o exercício para se conectar no banco de dados!");
  const auto& year = it->second;
  if (!IsYear(year)) throw NoDataFor(year);
  try {
    Connect(ASources, AConnection, year);
  } catch (const platform::EDatabaseError& e) {
    if (e.FileNotOpened) throw NoDataFor(year);
    throw;
  }
}

}  // namespace vorn
