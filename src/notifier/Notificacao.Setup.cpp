#include "Notificacao.Setup.h"

#include "Text.h"

#include <stdexcept>

namespace vorn {

TNotificacaoSetup TNotificacaoSetup::From(const TSettings& ASettings) {
  return {.IntegraEmpenhoFlow = ASettings.IntegraEmpenhoFlow,
          .TextoTramite = ASettings.TextoTramiteEmpenho,
          .IdTipoFluxo = ASettings.IdTipoFluxoEmpenho,
          .Chave = ASettings.ChaveEmpenhoFlow};
}

void TNotificacaoSetup::Validate() const {
  if (!IntegraEmpenhoFlow)
    throw std::runtime_error("Não está configurado para notificar os empenhos...");
  if (platform::IsBlank(TextoTramite))
    throw std::runtime_error("Não está configurado o texto do trâmite...");
  if (IdTipoFluxo <= 0)
    throw std::runtime_error("Não está configurado o tipo de processo do empenho...");
}

}  // namespace vorn
