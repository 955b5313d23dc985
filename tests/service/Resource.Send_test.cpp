/*
 * Checks the file name that CsvFileName makes for a CSV list from a route's path and a year text.
 */
#include "Resource.Send.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn::test {
namespace {

// Segments starting with a colon drop out and the others are joined by hyphens. Quotes, spaces,
// line breaks and accented letters vanish from the year; if nothing is left of it, its hyphen goes
// too.
TEST(ResourceSend, ACsvListIsNamedAfterTheRoutesLiteralSegmentsAndTheYearWithSafeCharactersOnly) {
  const struct {
    const char* Path;
    std::string Exercicio;
    const char* Name;
  } cases[] = {
      {"/empenhos", "2026", "empenhos-2026.csv"},
      {"/empenhos/:pkemp/liquidacoes/:numliq/itens", "2026", "empenhos-liquidacoes-itens-2026.csv"},
      {"/abastecimentos/:cpf", "2045", "abastecimentos-2045.csv"},
      {"/web/params", "", "web-params.csv"},
      {"/contas/correntes/:empresa", "2026\"\r\nSet-Cookie: x=1",
       "contas-correntes-2026Set-Cookiex1.csv"},
      {"/fichas/receitas/:empresa", "../20 26", "fichas-receitas-..2026.csv"},
      {"/fichas/receitas/:empresa", "çã", "fichas-receitas.csv"},
  };
  for (const auto& c : cases) EXPECT_EQ(CsvFileName(c.Path, c.Exercicio), c.Name) << c.Path;
}

}  // namespace
}  // namespace vorn::test
