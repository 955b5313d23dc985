#pragma once
// The notifier's settings, read from the settings file at the start of every cycle.

#include "Settings.File.h"

#include <cstdint>
#include <string>

namespace vorn {

struct TNotificacaoSetup {
  static constexpr const char* kChavePadrao = TSettings::kChaveEmpenhoFlowPadrao;

  bool IntegraEmpenhoFlow = false;  // "integraEmpenhoFlow"
  std::string TextoTramite;         // "textoTramiteEmpenho"
  std::int64_t IdTipoFluxo = 0;     // "idTipoFluxoEmpenho"
  std::string Chave;                // "chaveEmpenhoFlow": the login key

  // Takes the notifier's keys from the settings.
  static TNotificacaoSetup From(const TSettings& ASettings);
  // Raises the message of the first missing piece: the switch off, a blank step text, or a
  // workflow type of 0 or less.
  void Validate() const;
};

}  // namespace vorn
