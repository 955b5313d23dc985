/*
 * Takes the notifier's values out of the general settings and refuses, with an internal HTTP
 * error, a set that cannot serve a cycle; RunCycle calls From and then Validate before anything
 * else, so a refused cycle claims no payment.
 */
#include "Notificacao.Setup.h"

#include "Http.Error.h"
#include "Text.h"

namespace vorn {

TNotificacaoSetup TNotificacaoSetup::From(const TSettings& ASettings) {
  return {.IntegraEmpenhoFlow = ASettings.IntegraEmpenhoFlow,
          .TextoTramite = ASettings.TextoTramiteEmpenho,
          .IdTipoFluxo = ASettings.IdTipoFluxoEmpenho,
          .Chave = ASettings.ChaveEmpenhoFlow};
}

void TNotificacaoSetup::Validate() const {
  if (!IntegraEmpenhoFlow)
    throw platform::EHttpError::Internal("Não está configurado para notificar os empenhos...");
  if (platform::IsBlank(TextoTramite))
    throw platform::EHttpError::Internal("Não está configurado o texto do trâmite...");
  if (IdTipoFluxo <= 0)
    throw platform::EHttpError::Internal("Não está configurado o tipo de processo do empenho...");
}

}  // namespace vorn
