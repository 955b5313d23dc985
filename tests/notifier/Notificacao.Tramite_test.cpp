// The step text of a payment: column values as text, the template filled in and its lines joined,
// and the body that carries it.

#include "Notificacao.Tramite.h"

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>

namespace vorn::test {
namespace {

using platform::TDate;
using platform::TDateTime;
using platform::TTime;
using platform::TValue;

// A payment's column values become text in ValueText, TramiteText puts such texts into a template
// and joins its lines, and TramiteBody wraps the result in the JSON that is sent. Each test feeds
// its own stage with literal input, so a failure points at one stage.
TEST(TramiteValueText, BrazilianDatesAndDecimalsAndNullAsEmpty) {
  struct TCase {
    TValue Value;
    const char* Text;
  } cases[] = {
      {std::monostate{}, ""},
      {std::int32_t{123}, "123"},
      {std::int64_t{-9000000000}, "-9000000000"},
      {std::string("0012/2024"), "0012/2024"},
      {TDate{2024, 3, 5}, "05/03/2024"},
      {TDateTime{{2024, 3, 5}, {}}, "05/03/2024"},
      {TDateTime{{2024, 3, 5}, {9, 7, 3, 250}}, "05/03/2024 09:07:03"},
      {TTime{23, 59, 1, 0}, "23:59:01"},
      {400.0, "400"},
      {1234.5, "1234,5"},
      {12.35, "12,35"},
      {-0.25, "-0,25"},
      {12345678901.99, "12345678901,99"},
  };
  for (const auto& c : cases) EXPECT_EQ(ValueText(c.Value), c.Text) << c.Text;
}

TEST(TramiteText, PlaceholdersReplacedAndLinesJoined) {
  // Placeholder names differ from column names: [VALOR_TOTAL] takes valor_pago, [DESCONTOS] takes
  // valor_descontado. The figures are put in as given; nothing is calculated.
  const std::map<std::string, std::string, std::less<>> columns = {
      {"numero_empenho", "123"},
      {"data_pagamento", "05/03/2024"},
      {"valor_pago", "400"},
      {"valor_descontado", "15,5"},
      {"valor_liquidado", "415,5"},
      {"numero_licitacao", "7/2024"},
      {"contrato_sequencial", "C-9"},
      {"nota", "000123"},
      {"serie", ""},
  };
  // Placeholders match by exact case and need their closing bracket. They are filled before the
  // lines are joined, so an empty serie leaves a leading empty line, which vanishes. A leading
  // line of two blanks keeps its blanks but gets no separator, hence "  x".
  struct TCase {
    const char* Template;
    const char* Text;
  } cases[] = {
      {"Empenho [NUM_EMPENHO]\r\nPago em [DATA_PAGTO]", "Empenho 123 <br><br/> Pago em 05/03/2024"},
      {"[VALOR_TOTAL] - [DESCONTOS] = [VALOR_LIQUIDO]", "400 - 15,5 = 415,5"},
      {"[NUM_LICITACAO] [NUM_CONTRATO] [NUM_NOTA]/[SERIE_NOTA]", "7/2024 C-9 000123/"},
      {"[NUM_EMPENHO][NUM_EMPENHO] [num_empenho] [NUM_EMPENHO",
       "123123 [num_empenho] [NUM_EMPENHO"},
      // Line breaks of every kind; a final one adds no empty line.
      {"a\nb\rc\r\nd\n", "a <br><br/> b <br><br/> c <br><br/> d"},
      // Leading empty lines vanish; an empty line in the middle leaves two separators.
      {"\n\r\n  \nx\n\ny", "  x <br><br/>  <br><br/> y"},
      {"", ""},
      {"[SERIE_NOTA]\nfim", "fim"},
  };
  for (const auto& c : cases) EXPECT_EQ(TramiteText(c.Template, columns), c.Text) << c.Template;
  // A column absent from the map fills its placeholder with nothing.
  EXPECT_EQ(TramiteText("[NUM_EMPENHO]-[NUM_NOTA]", {}), "-");
}

TEST(TramiteBody, MembersInOrderAndOnlyAsciiOnTheWire) {
  const std::string body = TramiteBody("Empenho nº 1 \"pago\"\\\ttrâmite 😀\x7f");
  EXPECT_EQ(
      body,
      R"({"tipo_ftr":5,"id_dst_ftr":0,"texto_ftr":"Empenho n\u00ba 1 \"pago\"\\\u0009tr\u00e2mite \ud83d\ude00)"
      "\x7f\"}");
  const auto parsed = boost::json::parse(body);
  EXPECT_EQ(parsed.at("texto_ftr").as_string(), "Empenho nº 1 \"pago\"\\\ttrâmite 😀\x7f");
  // Where char is signed, a byte above 127 is negative and would pass the comparison without the
  // cast.
  for (const char c : body) EXPECT_LT(static_cast<unsigned char>(c), 128u);
}

}  // namespace
}  // namespace vorn::test
