#include "Providers.Connection.h"

#include "Connection.Factory.h"
#include "Text.h"

#include <algorithm>
#include <stdexcept>

namespace vorn {

namespace {

bool AllDigits(const std::string& AText) {
  return !AText.empty() && std::all_of(AText.begin(), AText.end(), [](char C) {
    return std::isdigit(static_cast<unsigned char>(C)) != 0;
  });
}

std::runtime_error NoDataFor(const std::string& AYear) {
  return std::runtime_error(
      "Erro ao se conectar com o banco de dados do VORN. Não existem dados para o exercício de " +
      AYear);
}

bool IsFileNotOpened(const std::exception& AError) {
  return platform::ContainsText(AError.what(), "error while trying to open file");
}

}  // namespace

void TProviderConnection::EstabelecerConexao(
    const std::map<std::string, std::string>& AQueryParams) {
  const auto It = AQueryParams.find("exercicio");
  if (It == AQueryParams.end())
    throw std::runtime_error("Informe o exercício para se conectar no banco de dados!");
  const auto& Year = It->second;
  // The year becomes part of a file path: anything but digits is refused before it gets there.
  if (!AllDigits(Year)) throw NoDataFor(Year);
  try {
    Connection.ConnectionDefName(TConnectionFactory::VORN(Year)->ConnectionDefName());
    Connection.Open();
  } catch (const std::exception& E) {
    if (IsFileNotOpened(E)) throw NoDataFor(Year);
    throw;
  }
}

}  // namespace vorn
