#include "Notificacao.Setup.h"

#include "Settings.File.h"
#include "Text.h"

#include <charconv>
#include <stdexcept>

namespace vorn {
namespace {

std::int64_t WholeNumber(const std::string& AText) {
  const std::string_view text = platform::Trim(AText);
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() ? value : 0;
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
    throw std::runtime_error("Não está configurado para notificar os empenhos...");
  if (platform::IsBlank(TextoTramite))
    throw std::runtime_error("Não está configurado o texto do trâmite...");
  if (IdTipoFluxo <= 0)
    throw std::runtime_error("Não está configurado o tipo de processo do empenho...");
}

}  // namespace vorn
