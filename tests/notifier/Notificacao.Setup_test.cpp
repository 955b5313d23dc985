// The notifier's settings: defaults, the forms a value may take, and the message that stops a run
// for each piece missing.

#include "Notificacao.Setup.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vorn::test {
namespace {

// Settings travel here as JSON text through ParseSettings into TNotificacaoSetup::From, and
// SetupOf hands back the fields that come out. Refusal builds on it: it runs Validate and turns
// the outcome into a string, the message of the std::runtime_error thrown or "" when the settings
// pass. One test reads the fields, the other compares these strings.
TNotificacaoSetup SetupOf(const char* AJson) {
  return TNotificacaoSetup::From(ParseSettings(AJson, "setup.json"));
}

std::string Refusal(const char* AJson) {
  try {
    SetupOf(AJson).Validate();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

TEST(NotificacaoSetup, DefaultsAndValueForms) {
  const auto empty = SetupOf("{}");
  EXPECT_FALSE(empty.IntegraEmpenhoFlow);
  EXPECT_EQ(empty.TextoTramite, "");
  EXPECT_EQ(empty.IdTipoFluxo, 0);
  EXPECT_EQ(empty.Chave, "3f1a9c07be52d4e8a6c0917f2b4d83e5c9a06f1d");

  const auto given = SetupOf(
      R"({"integraEmpenhoFlow": true, "textoTramiteEmpenho": "T", "idTipoFluxoEmpenho": 12,
          "chaveEmpenhoFlow": "k"})");
  EXPECT_TRUE(given.IntegraEmpenhoFlow);
  EXPECT_EQ(given.TextoTramite, "T");
  EXPECT_EQ(given.IdTipoFluxo, 12);
  EXPECT_EQ(given.Chave, "k");
  // A number may come as text with blanks around it. Text that is no number gives 0, the same as a
  // missing key.
  EXPECT_EQ(SetupOf(R"({"idTipoFluxoEmpenho": " 7 "})").IdTipoFluxo, 7);
  EXPECT_EQ(SetupOf(R"({"idTipoFluxoEmpenho": "sete"})").IdTipoFluxo, 0);
  EXPECT_EQ(SetupOf(R"({"chaveEmpenhoFlow": null})").Chave, TNotificacaoSetup::kChavePadrao);
}

TEST(NotificacaoSetup, FirstMissingPieceStopsTheRun) {
  const std::string off = "Não está configurado para notificar os empenhos...";
  const std::string text = "Não está configurado o texto do trâmite...";
  const std::string type = "Não está configurado o tipo de processo do empenho...";
  // Validate checks the switch, then the text, then the type, and stops at the first one missing:
  // {} lacks all three and names only the switch. The text "true" switches on, "S" does not;
  // blanks and line breaks alone count as no text, and -3 as no type.
  struct TCase {
    const char* Settings;
    std::string Refusal;
  } cases[] = {
      {R"({})", off},
      {R"({"integraEmpenhoFlow": false, "textoTramiteEmpenho": "T", "idTipoFluxoEmpenho": 1})",
       off},
      {R"({"integraEmpenhoFlow": null})", off},
      {R"({"integraEmpenhoFlow": "S"})", off},
      {R"({"integraEmpenhoFlow": true})", text},
      {R"({"integraEmpenhoFlow": "true", "textoTramiteEmpenho": " \r\n\t"})", text},
      {R"({"integraEmpenhoFlow": true, "textoTramiteEmpenho": "T"})", type},
      {R"({"integraEmpenhoFlow": true, "textoTramiteEmpenho": "T", "idTipoFluxoEmpenho": -3})",
       type},
      {R"({"integraEmpenhoFlow": true, "textoTramiteEmpenho": "T", "idTipoFluxoEmpenho": 1})", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Refusal(c.Settings), c.Refusal) << c.Settings;
}

}  // namespace
}  // namespace vorn::test
