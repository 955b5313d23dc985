// The global chain over a real route and the real transport: a client that asks for gzip gets the
// very bytes of the identity answer once it decodes them, for a small object (sent as it is), a
// page, and a long list that streams.

#include "Gunzip.h"
#include "LoopbackClient.h"
#include "LoopbackServer.h"
#include "ResourceFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn::test {
namespace {

// One driver with 900 open refill items under one header: far more than one streamed piece.
struct TRefillsBed {
  static constexpr const char* kModule = "Abastecimentos";
  static constexpr int kYear = 2046;
  static constexpr const char* kRows = R"(
insert into DESFOR (CODIF, INSMF, NOME, NOMEFOR, DB) values (10, '11.111.111/0001-11', 'POSTO', 'POSTO CENTRAL', 1);
insert into CADUNIMEDIDA (PK_CADUNIMEDIDA, DESCRICAO) values (1, 'LITRO');
insert into CADEST (PK_CADEST, CADPRO, DISC1, UNID1, TIPOPRO, FK_CADUNIMEDIDA) values (1, '002.001', 'GASOLINA', 'LT', 'C', 1);
insert into CENTROCUSTO (PK_CENTROCUSTO, DESCR, PLACA) values (1, 'FROTA', 'CAM0002');
insert into MOTOR (PK_MOTOR, COD, CPF, NOME, DTVENCCNH, BLOQMOTOR) values (1, 501, '12345678901', 'JOSE', current_date + 1, 'N');
insert into CADORC (PK_CADORC, NUMORC, ANO, NUM, DTORC, CODIF, DB, FK_MOTOR, STATUS, AUTORIZACAO_ABASTECIMENTO) values (11, '00112046', '2046', '00011', '2046-01-10 08:00:00', 10, 1, 1, 'AB', 'S');
insert into ICADORC (PK_ICADORC, FK_CADORC, FK_CENTROCUSTO, FK_CADEST, ITEMORC, CADPRO, QTD)
  with recursive n (i) as (select 1 from rdb$database union all select i + 1 from n where i < 900)
  select i, 11, 1, 1, i, '002.001', i from n;
)";
};

class CompressedRoutes : public ResourceTest<TRefillsBed> {};

TEST_F(CompressedRoutes, AGzipAnswerDecodesToTheIdentityAnswer) {
  const struct {
    std::string Target;
    bool Encoded, Chunked;
  } cases[] = {
      {"/api/vorn/abastecimentos/motorista/12345678901/validar?exercicio=2046", false, false},
      {"/api/vorn/abastecimentos/12345678901?exercicio=2046", true, false},
      {"/api/vorn/abastecimentos/12345678901?exercicio=2046&ignore-pagination=S", true, true},
  };
  const auto server = ServeOnLoopback(Fixture->Router());
  const auto get = [&](const std::string& ATarget, const std::string& AAcceptEncoding) {
    TRawConnection connection(server->Port());
    connection.Send("GET " + ATarget + " HTTP/1.1\r\nHost: x\r\n" + AAcceptEncoding + "\r\n");
    return connection.Read();
  };
  for (const auto& c : cases) {
    const auto identity = get(c.Target, "");
    ASSERT_TRUE(identity) << c.Target;
    ASSERT_EQ(identity->Status, 200) << c.Target << ": " << identity->Body.substr(0, 200);
    EXPECT_EQ(identity->Header("Transfer-Encoding") == "chunked", c.Chunked) << c.Target;
    for (const char* refused : {"Accept-Encoding: gzip;q=0\r\n", "Accept-Encoding: br\r\n"}) {
      const auto plain = get(c.Target, refused);
      ASSERT_TRUE(plain) << c.Target;
      EXPECT_EQ(plain->Header("Content-Encoding"), "") << c.Target << " " << refused;
      EXPECT_EQ(plain->Body, identity->Body) << c.Target << " " << refused;
    }
    const auto encoded = get(c.Target, "Accept-Encoding: gzip\r\n");
    ASSERT_TRUE(encoded) << c.Target;
    EXPECT_EQ(encoded->Status, 200) << c.Target;
    EXPECT_EQ(encoded->Header("Transfer-Encoding") == "chunked", c.Chunked) << c.Target;
    if (!c.Encoded) {
      EXPECT_EQ(encoded->Header("Content-Encoding"), "") << c.Target;
      EXPECT_EQ(encoded->Body, identity->Body) << c.Target;
      continue;
    }
    EXPECT_EQ(encoded->Header("Content-Encoding"), "gzip") << c.Target;
    EXPECT_EQ(encoded->Header("Vary"), "Accept-Encoding") << c.Target;
    EXPECT_EQ(Gunzip(encoded->Body), identity->Body) << c.Target;
  }
}

}  // namespace
}  // namespace vorn::test
