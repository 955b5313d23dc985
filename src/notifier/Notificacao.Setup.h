#pragma once
// The notifier's settings, read from the settings file at the start of every cycle.

#include <boost/json/object.hpp>

#include <cstdint>
#include <string>

namespace vorn {

struct TNotificacaoSetup {
  static constexpr const char* kChavePadrao = "3f1a9c07be52d4e8a6c0917f2b4d83e5c9a06f1d";

  bool IntegraEmpenhoFlow = false;  // "integraEmpenhoFlow"
  std::string TextoTramite;         // "textoTramiteEmpenho"
  std::int64_t IdTipoFluxo = 0;     // "idTipoFluxoEmpenho"
  std::string Chave;                // "chaveEmpenhoFlow": the login key

  // Takes the keys from the settings. "integraEmpenhoFlow" counts only when true (or the text
  // "true"); "idTipoFluxoEmpenho" that is no whole number counts as 0.
  static TNotificacaoSetup From(const boost::json::object& ASettings);
  // Raises the message of the first missing piece: the switch off, a blank step text, or a
  // workflow type of 0 or less.
  void Validate() const;
};

}  // namespace vorn
