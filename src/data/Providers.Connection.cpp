/*
 * Connects a service object's Connection to the database of the year in the request's parameters.
 * The year is looked up and checked before any connection is tried. A refused year and a database
 * file that cannot be opened end in the same message from NoDataFor.
 */
#include "Providers.Connection.h"

#include "Connection.Factory.h"
#include "Text.h"

#include <algorithm>
#include <stdexcept>

namespace vorn {

namespace {

// The empty test is needed because all_of is true for an empty range.
bool AllDigits(const std::string& AText) {
  return !AText.empty() && std::all_of(AText.begin(), AText.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
  });
}

std::runtime_error NoDataFor(const std::string& AYear) {
  return std::runtime_error(
      "Erro ao se conectar com o banco de dados do VORN. Não existem dados para o exercício de " +
      AYear);
}

// Known only by the wording of the message; with other wording, the raw error reaches the caller.
bool IsFileNotOpened(const std::exception& AError) {
  return platform::ContainsText(AError.what(), "error while trying to open file");
}

}  // namespace

void TProviderConnection::EstabelecerConexao(
    const std::map<std::string, std::string>& AQueryParams) {
  const auto it = AQueryParams.find("exercicio");
  if (it == AQueryParams.end())
    throw std::runtime_error("Informe o exercício para se conectar no banco de dados!");
  const auto& year = it->second;
  // The year becomes part of a file path: anything but digits is refused before it gets there.
  if (!AllDigits(year)) throw NoDataFor(year);
  try {
    Connection.ConnectionDefName(TConnectionFactory::VORN(year)->ConnectionDefName());
    Connection.Open();
  } catch (const std::exception& e) {
    if (IsFileNotOpened(e)) throw NoDataFor(year);
    throw;
  }
}

}  // namespace vorn
