#include "Notificacao.Setup.h"

#include "Http.Error.h"
#include "Settings.File.h"
#include "Text.h"

namespace vorn {
namespace {

std::int64_t WholeNumber(const std::string& AText) {
  return platform::ParseWholeNumber<std::int64_t>(platform::Trim(AText)).value_or(0);
}

}  // namespace

TNotificacaoSetup TNotificacaoSetup::From(const boost::json::object& ASettings) {
  TNotificacaoSetup setup;
  setup.IntegraEmpenhoFlow =
      platform::SameText(TSettings::Text(ASettings, "integraEmpenhoFlow"), "true");
  setup.TextoTramite = TSettings::Text(ASettings, "textoTramiteEmpenho");
  setup.IdTipoFluxo = WholeNumber(TSettings::Text(ASettings, "idTipoFluxoEmpenho", "0"));
  setup.Chave = TSettings::Text(ASettings, "chaveEmpenhoFlow", kChavePadrao);
  return setup;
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
