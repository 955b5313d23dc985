// A list route answering CSV over the real transport and the global chain: the driver's fuel refill
// page, its rows the values of the JSON answer's "data" rows, its count in a header, streamed
// when long and gzipped as JSON is; JSON stays the answer unless Accept prefers CSV, and a route
// that answers no list refuses an Accept of CSV alone.

#include "Csv.DataSetWriter.h"
#include "Gunzip.h"
#include "Json.Text.h"
#include "LoopbackClient.h"
#include "LoopbackServer.h"
#include "ResourceFixture.h"

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>

#include <charconv>
#include <stdexcept>
#include <string>

namespace vorn::test {
namespace {

// One driver with 900 open refill items under one header, whose cost centre's name needs quoting
// and whose vehicle-less marker type is not ASCII ("Hodômetro").
struct TCsvRefillsBed {
  static constexpr const char* kModule = "Abastecimentos";
  static constexpr int kYear = 2047;
  static constexpr const char* kRows = R"(
insert into DESFOR (CODIF, INSMF, NOME, NOMEFOR, DB) values (10, '11.111.111/0001-11', 'POSTO', 'POSTO "CENTRAL", LTDA', 1);
insert into CADUNIMEDIDA (PK_CADUNIMEDIDA, DESCRICAO) values (1, 'LITRO');
insert into CADEST (PK_CADEST, CADPRO, DISC1, UNID1, TIPOPRO, FK_CADUNIMEDIDA) values (1, '002.001', 'GASOLINA', 'LT', 'C', 1);
insert into CENTROCUSTO (PK_CENTROCUSTO, DESCR, PLACA) values (1, 'FROTA, LESTE', null);
insert into MOTOR (PK_MOTOR, COD, CPF, NOME, DTVENCCNH, BLOQMOTOR) values (1, 501, '12345678901', 'JOSE', current_date + 1, 'N');
insert into CADORC (PK_CADORC, NUMORC, ANO, NUM, DTORC, DESCR, CODIF, DB, FK_MOTOR, STATUS, AUTORIZACAO_ABASTECIMENTO) values (11, '00112047', '2047', '00011', '2047-01-10 08:00:00', 'linha 1' || ascii_char(13) || ascii_char(10) || 'linha 2', 10, 1, 1, 'AB', 'S');
insert into ICADORC (PK_ICADORC, FK_CADORC, FK_CENTROCUSTO, FK_CADEST, ITEMORC, CADPRO, QTD)
  with recursive n (i) as (select 1 from rdb$database union all select i + 1 from n where i < 900)
  select i, 11, 1, 1, i, '002.001', i + 0.25 from n;
)";
};

class CsvLists : public ResourceTest<TCsvRefillsBed> {};

// A JSON value as text: a string as it is, null as "", a fraction in its shortest form as the
// answer's text writes it (boost's serializer would give 1.25E0).
std::string Text(const boost::json::value& AValue) {
  if (!AValue.is_double()) return platform::JsonText(AValue);
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, AValue.as_double()).ptr;
  return std::string(buffer, end);
}

// The CSV text of the JSON answer's rows: their member names, then each row's values as text.
std::string CsvOfJsonRows(const boost::json::array& ARows) {
  std::string csv;
  bool first = true;
  for (const auto& member : ARows.at(0).as_object()) {
    if (!first) csv += ',';
    first = false;
    platform::AppendCsvField(csv, member.key());
  }
  csv += "\r\n";
  for (const auto& row : ARows) {
    first = true;
    for (const auto& member : row.as_object()) {
      if (!first) csv += ',';
      first = false;
      platform::AppendCsvField(csv, Text(member.value()));
    }
    csv += "\r\n";
  }
  return csv;
}

TEST_F(CsvLists, APageAnswersItsRowsAsCsvWithItsCountAndFileNameStreamedAndGzippedLikeJson) {
  const auto server = ServeOnLoopback(Fixture->Router());
  const auto get = [&](const std::string& ATarget, const std::string& AHeaders) {
    TRawConnection connection(server->Port());
    connection.Send("GET /api/vorn/abastecimentos/" + ATarget + " HTTP/1.1\r\nHost: x\r\n" +
                    AHeaders + "\r\n");
    auto answer = connection.Read();
    if (!answer) throw std::runtime_error("no answer to " + ATarget);
    return *answer;
  };
  const struct {
    std::string Target;
    int Records;  // rows in the page
    bool Chunked;
  } cases[] = {
      {"12345678901?exercicio=2047&limit=10", 10, false},
      {"12345678901?exercicio=2047&ignore-pagination=S", 900, true},
  };
  for (const auto& c : cases) {
    const auto json = get(c.Target, "");
    ASSERT_EQ(json.Status, 200) << c.Target << ": " << json.Body.substr(0, 200);
    const boost::json::value page = boost::json::parse(json.Body);
    const auto& rows = page.at("data").as_array();
    ASSERT_EQ(rows.size(), std::size_t(c.Records)) << c.Target;

    for (const char* accept :
         {"Accept: text/csv\r\n", "Accept: application/json;q=0.5, text/csv;q=0.9\r\n"}) {
      const auto csv = get(c.Target, accept);
      EXPECT_EQ(csv.Status, 200) << c.Target << " " << accept;
      EXPECT_EQ(csv.Header("Content-Type"), "text/csv; charset=utf-8") << c.Target;
      EXPECT_EQ(csv.Header("Content-Disposition"),
                "attachment; filename=\"abastecimentos-2047.csv\"")
          << c.Target;
      EXPECT_EQ(csv.Header("X-Total-Count"), "900") << c.Target;
      EXPECT_EQ(csv.Header("Vary"), "Accept, Accept-Encoding") << c.Target;
      EXPECT_EQ(csv.Header("Transfer-Encoding") == "chunked", c.Chunked) << c.Target;
      EXPECT_EQ(csv.Body, CsvOfJsonRows(rows)) << c.Target << " " << accept;

      const auto gzip = get(c.Target, std::string(accept) + "Accept-Encoding: gzip\r\n");
      EXPECT_EQ(gzip.Header("Content-Encoding"), "gzip") << c.Target;
      EXPECT_EQ(gzip.Header("Content-Type"), "text/csv; charset=utf-8") << c.Target;
      EXPECT_EQ(Gunzip(gzip.Body), csv.Body) << c.Target;
    }
    // Anything that does not prefer CSV keeps the JSON answer, byte for byte.
    for (const char* accept :
         {"Accept: */*\r\n", "Accept: application/json\r\n", "Accept: text/csv, */*\r\n",
          "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"}) {
      const auto same = get(c.Target, accept);
      EXPECT_EQ(same.Header("Content-Type"), "application/json; charset=UTF-8") << accept;
      EXPECT_EQ(same.Header("Content-Disposition"), "") << accept;
      EXPECT_EQ(same.Body, json.Body) << c.Target << " " << accept;
    }
  }
}

TEST_F(CsvLists, WhatARouteCannotAnswerIsRefusedBeforeTheDatabaseIsReached) {
  const struct {
    std::string Target;
    std::string Accept;
    int Status;
  } cases[] = {
      {"motorista/12345678901/validar?exercicio=2047", "text/csv", 406},
      {"motorista/12345678901/validar?exercicio=2047", "text/csv, */*;q=0.1", 200},
      {"motorista/12345678901/validar?exercicio=2047", "*/*", 200},
      {"12345678901?exercicio=2047", "application/xml", 406},
      {"12345678901?exercicio=2047", "text/csv;q=0, application/json;q=0", 406},
      // Refused before the year's database is looked for.
      {"12345678901?exercicio=2031", "application/xml", 406},
  };
  for (const auto& c : cases) {
    const TAnswer answer =
        Fixture->Send("GET", "/api/vorn/abastecimentos/" + c.Target, "", {{"Accept", c.Accept}});
    EXPECT_EQ(answer.Status, c.Status) << c.Target << " " << c.Accept << ": " << answer.Body;
    if (c.Status == 406) {
      EXPECT_EQ(platform::JsonText(answer.Json.at("error")), "Not Acceptable") << c.Target;
    }
  }
}

}  // namespace
}  // namespace vorn::test
