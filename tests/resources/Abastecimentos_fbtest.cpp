// The fuel-refill routes on a real accounting database: the driver's flags around today's date, and
// the open refill items of a driver a page at a time with the count of all of them.

#include "ResourceFixture.h"

#include <gtest/gtest.h>
#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vorn::test {
namespace {

// Driver 1 has 120 open items: 40 under each of the headers 11, 12 and 13, numbered in pairs (1, 1,
// 2, 2, ...) so that the fixed order leaves ties; the quantity is the item's position k in its
// header. Header 12 and 13 share their date, earlier than header 11's, so the fixed order is 12,
// 13, 11.
constexpr int kHeaders[] = {12, 13, 11};
constexpr int kItemsPerHeader = 40;

int ItemNumber(int AK) {
  return AK / 2 + 1;
}

std::string Rows() {
  std::string rows = R"(
insert into DESFOR (CODIF, INSMF, NOME, NOMEFOR, DB) values (10, '11.111.111/0001-11', 'POSTO', 'POSTO CENTRAL', 1);
insert into DESFOR (CODIF, INSMF, NOME, NOMEFOR, DB) values (20, '22.222.222/0001-22', 'POSTO RP', 'POSTO DO RP', 1);
insert into CADUNIMEDIDA (PK_CADUNIMEDIDA, DESCRICAO) values (1, 'LITRO');
insert into CADEST (PK_CADEST, CADPRO, DISC1, UNID1, TIPOPRO, FK_CADUNIMEDIDA) values (1, '002.001', 'GASOLINA', 'LT', 'C', 1);
insert into CADEST (PK_CADEST, CADPRO, DISC1, UNID1, TIPOPRO, FK_CADUNIMEDIDA) values (2, '003.001', 'LAVAGEM', 'UN', 'S', 1);
insert into VEICULO (PK_VEICULO, MODELO, TIPO_MARCADOR) values (1, 'TRATOR', 'HORIMETRO');
insert into VEICULO (PK_VEICULO, MODELO, TIPO_MARCADOR) values (2, 'CAMINHONETE', null);
insert into CENTROCUSTO (PK_CENTROCUSTO, DESCR, PLACA, FK_VEICULO) values (1, 'OBRAS', 'TRA0001', 1);
insert into CENTROCUSTO (PK_CENTROCUSTO, DESCR, PLACA, FK_VEICULO) values (2, 'FROTA', 'CAM0002', 2);
insert into CENTROCUSTO (PK_CENTROCUSTO, DESCR, PLACA, FK_VEICULO) values (3, 'ESCRITORIO', null, null);
insert into MOTOR (PK_MOTOR, COD, CPF, NOME, DTVENCCNH, BLOQMOTOR) values (1, 501, '123.456.789-01', 'JOSE', current_date + 1, 'N');
insert into MOTOR (PK_MOTOR, COD, CPF, NOME, DTVENCCNH, BLOQMOTOR) values (2, 502, '22233344455', 'ANTONIO', current_date - 1, 'S');
insert into MOTOR (PK_MOTOR, COD, CPF, NOME, DTVENCCNH, BLOQMOTOR) values (3, 503, '33344455566', 'LUCIA', current_date, 's');
insert into MOTOR (PK_MOTOR, COD, CPF, NOME, DTVENCCNH, BLOQMOTOR) values (4, 504, '44455566677', 'PAULO', null, null);
insert into MOTOR (PK_MOTOR, COD, CPF, NOME, DTVENCCNH, BLOQMOTOR) values (5, 505, '55566677788', 'RITA', current_date + 30, 'S');
insert into CADORC (PK_CADORC, NUMORC, ANO, NUM, DTORC, CODIF, CODIF_RP, DB, FK_MOTOR, STATUS, AUTORIZACAO_ABASTECIMENTO) values (11, '00112045', '2045', '00011', '2045-01-10 08:00:00', 10, null, 1, 1, 'AB', 'S');
insert into CADORC (PK_CADORC, NUMORC, ANO, NUM, DTORC, CODIF, CODIF_RP, DB, FK_MOTOR, STATUS, AUTORIZACAO_ABASTECIMENTO) values (12, '00122045', '2045', '00012', '2045-01-05 09:00:00', 10, 20, 1, 1, 'AB', 'S');
insert into CADORC (PK_CADORC, NUMORC, ANO, NUM, DTORC, CODIF, CODIF_RP, DB, FK_MOTOR, STATUS, AUTORIZACAO_ABASTECIMENTO) values (13, '00132045', '2045', '00013', '2045-01-05 09:00:00', 10, null, 1, 1, 'AB', 'S');
insert into CADORC (PK_CADORC, NUMORC, DTORC, CODIF, DB, FK_MOTOR, STATUS, AUTORIZACAO_ABASTECIMENTO) values (14, '00142045', '2045-01-01', 10, 1, 1, 'FE', 'S');
insert into CADORC (PK_CADORC, NUMORC, DTORC, CODIF, DB, FK_MOTOR, STATUS, AUTORIZACAO_ABASTECIMENTO) values (15, '00152045', '2045-01-01', 10, 1, 1, 'AB', 'N');
insert into CADORC (PK_CADORC, NUMORC, DTORC, CODIF, DB, FK_MOTOR, STATUS, AUTORIZACAO_ABASTECIMENTO) values (16, '00162045', '2045-01-01', 10, 1, 2, 'AB', 'S');
insert into ICADORC (PK_ICADORC, FK_CADORC, FK_CENTROCUSTO, FK_CADEST, ITEMORC, CADPRO, QTD) values (1400, 14, 1, 1, 1, '002.001', 1);
insert into ICADORC (PK_ICADORC, FK_CADORC, FK_CENTROCUSTO, FK_CADEST, ITEMORC, CADPRO, QTD) values (1500, 15, 1, 1, 1, '002.001', 1);
insert into ICADORC (PK_ICADORC, FK_CADORC, FK_CENTROCUSTO, FK_CADEST, ITEMORC, CADPRO, QTD) values (1600, 16, 1, 1, 1, '002.001', 1);
insert into ICADORC (PK_ICADORC, FK_CADORC, FK_CENTROCUSTO, FK_CADEST, ITEMORC, CADPRO, QTD, ABAST_DATA) values (1190, 11, 1, 1, 99, '002.001', 1, '2045-01-11');
insert into ICADORC (PK_ICADORC, FK_CADORC, FK_CENTROCUSTO, FK_CADEST, ITEMORC, CADPRO, QTD) values (1191, 11, 1, 2, 98, '003.001', 1);
)";
  // Header 11 on the cost centre whose vehicle has a marker, 12 on the one whose vehicle has none,
  // 13 on the one without a vehicle. Each pair is inserted second item first.
  for (int header : kHeaders)
    for (int k = 0; k < kItemsPerHeader; ++k) {
      const int position = k % 2 == 0 ? k + 1 : k - 1;
      rows +=
          "insert into ICADORC (PK_ICADORC, FK_CADORC, FK_CENTROCUSTO, FK_CADEST, ITEMORC, "
          "CADPRO, QTD, ABAST_HASH) values (" +
          std::to_string(header * 100 + position) + ", " + std::to_string(header) + ", " +
          std::to_string(header - 10) + ", 1, " + std::to_string(ItemNumber(position)) +
          ", '002.001', " + std::to_string(position) + ", 'H" + std::to_string(position) + "');\n";
    }
  return rows;
}

struct TAbastecimentosBed {
  static constexpr const char* kModule = "Abastecimentos";
  static constexpr int kYear = 2045;
  static inline const std::string kRows = Rows();
};

// An item as the fixed order sees it: header and item number.
using TKey = std::pair<std::int64_t, std::int64_t>;

// The keys of driver 1's items in the fixed order; ties stand next to each other.
std::vector<TKey> FixedOrder() {
  std::vector<TKey> keys;
  for (int header : kHeaders)
    for (int k = 0; k < kItemsPerHeader; ++k) keys.emplace_back(header, ItemNumber(k));
  return keys;
}

class AbastecimentosRoutes : public ResourceTest<TAbastecimentosBed> {
 protected:
  static std::vector<TKey> Keys(const boost::json::value& AData) {
    std::vector<TKey> keys;
    for (const auto& row : AData.as_array())
      keys.emplace_back(row.at("pk_cadorc").as_int64(), row.at("itemorc").as_int64());
    return keys;
  }
};

TEST_F(AbastecimentosRoutes, DriverFlagsAroundToday) {
  const struct {
    const char* CPF;
    bool Motorista, Bloqueado, Vencida;
  } cases[] = {
      // Stored punctuated, found from the digits and from the same text; licence ends tomorrow.
      {"12345678901", true, false, false},
      {"123.456.789-01", true, false, false},
      // Blocked, licence ended yesterday.
      {"22233344455", true, true, true},
      // "s" is not blocked; a licence ending today has expired since the day began.
      {"33344455566", true, false, true},
      // No flag and no expiry: not blocked, expired.
      {"44455566677", true, false, true},
      {"555.666.777-88", true, true, false},
      // Nobody: not a driver, not blocked, expired.
      {"99999999999", false, false, true},
      // Longer than any stored CPF: nobody, as any other unknown CPF.
      {"999999999999999999999999999999999999999999", false, false, true},
      // Characters beyond ASCII, one the database stores and one it cannot: nobody, unless the
      // mask's first eleven characters are a stored CPF.
      {"1234567890%C3%A9", false, false, true},
      {"1234567890%E4%B8%AD", false, false, true},
      {"%E4%B8%AD%E4%B8%AD%E4%B8%AD%E4%B8%AD", false, false, true},
      {"12345678901%E4%B8%AD", true, false, false},
  };
  for (const auto& c : cases) {
    const auto answer =
        Get(std::string("/api/vorn/abastecimentos/motorista/") + c.CPF + "/validar?exercicio=2045");
    ASSERT_EQ(answer.Status, 200) << c.CPF << ": " << answer.Body;
    EXPECT_EQ(answer.Body,
              boost::json::serialize(boost::json::object{{"isMotorista", c.Motorista},
                                                         {"isMotoristaBloqueado", c.Bloqueado},
                                                         {"isMotoristaCNHVencida", c.Vencida}}))
        << c.CPF;
  }
}

TEST_F(AbastecimentosRoutes, PagesOfTheOpenItemsWithTheCountOfAll) {
  const auto all = FixedOrder();
  const auto slice = [&](std::size_t AFrom, std::size_t ACount) {
    return std::vector<TKey>(all.begin() + AFrom, all.begin() + AFrom + ACount);
  };
  std::vector<TKey> header11;
  for (int k = 0; k < kItemsPerHeader; ++k) header11.emplace_back(11, ItemNumber(k));
  const struct {
    std::string Query;
    std::vector<TKey> Data;
    std::int64_t Records;
  } cases[] = {
      {"", slice(0, 50), 120},
      {"&offset=100", slice(100, 20), 120},
      {"&limit=200", all, 120},
      {"&limit=10&offset=20", slice(20, 10), 120},
      {"&limit=abc&offset=x", slice(0, 50), 120},
      {"&ignore-pagination=S&limit=10", all, 120},
      {"&ignore-pagination=s", slice(0, 50), 120},
      // A filter narrows the page and the count alike; paging leaves the count alone.
      {"&fields=s.numorc,eq,00112045", header11, 40},
      {"&fields=s.numorc,eq,00112045&limit=10&offset=35",
       std::vector<TKey>(header11.begin() + 35, header11.end()), 40},
      {"&fields=i.itemorc,le,2;m.nome,eq,JOSE&limit=5",
       {{12, 1}, {12, 1}, {12, 2}, {12, 2}, {13, 1}},
       12},
  };
  for (const auto& c : cases) {
    const auto answer = Get("/api/vorn/abastecimentos/12345678901?exercicio=2045" + c.Query);
    ASSERT_EQ(answer.Status, 200) << c.Query << ": " << answer.Body.substr(0, 200);
    const auto& page = answer.Json.as_object();
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page.begin()->key(), "data");
    EXPECT_EQ(Keys(page.at("data")), c.Data) << c.Query;
    EXPECT_EQ(page.at("records").as_int64(), c.Records) << c.Query;
  }
  for (const char* nobody : {"99999999999", "999999999999999999999999999999999999999999"})
    EXPECT_EQ(Get(std::string("/api/vorn/abastecimentos/") + nobody + "?exercicio=2045").Body,
              R"({"data":[],"records":0})")
        << nobody;
  // Another driver's items are his own.
  const auto other = Get("/api/vorn/abastecimentos/222.333.444-55?exercicio=2045");
  EXPECT_EQ(Keys(other.Json.at("data")), (std::vector<TKey>{{16, 1}}));
  EXPECT_EQ(other.Json.at("records").as_int64(), 1);
  const auto punctuated =
      Get("/api/vorn/abastecimentos/123.456.789-01?exercicio=2045&ignore-pagination=S");
  EXPECT_EQ(Keys(punctuated.Json.at("data")), all);
}

TEST_F(AbastecimentosRoutes, ASortOnlyOrdersTheItemsThatTieOnTheFixedOrder) {
  for (const char* direction : {"desc", "asc"}) {
    const auto answer = Get(std::string("/api/vorn/abastecimentos/12345678901?exercicio=2045"
                                        "&ignore-pagination=S&sort=i.qtd,") +
                            direction);
    ASSERT_EQ(answer.Status, 200) << answer.Body.substr(0, 200);
    // Within each pair the quantity decides; across pairs and headers the fixed order still does.
    std::vector<std::pair<std::int64_t, double>> got, expected;
    for (const auto& row : answer.Json.at("data").as_array())
      got.emplace_back(row.at("pk_icadorc").as_int64(), row.at("qtd").to_number<double>());
    for (int header : kHeaders)
      for (int k = 0; k < kItemsPerHeader; k += 2) {
        const int first = std::string(direction) == "desc" ? k + 1 : k;
        const int second = first == k ? k + 1 : k;
        expected.emplace_back(header * 100 + first, first);
        expected.emplace_back(header * 100 + second, second);
      }
    EXPECT_EQ(got, expected) << direction;
  }
}

TEST_F(AbastecimentosRoutes, AnItemCarriesItsHeaderSupplierVehicleAndProduct) {
  const auto answer =
      Get("/api/vorn/abastecimentos/12345678901?exercicio=2045&ignore-pagination=S"
          "&fields=i.pk_icadorc,seq,1101,1200,1301");
  ASSERT_EQ(answer.Status, 200) << answer.Body;
  const auto& data = answer.Json.at("data").as_array();
  ASSERT_EQ(data.size(), 3u) << answer.Body;
  const auto& first = data[0].as_object();
  const char* names[] = {"pk_cadorc",   "numorc",   "ano",        "num",           "dtorc",
                         "descr",       "codif_rp", "codif",      "insmf",         "nomefor",
                         "nome_ccusto", "placa",    "modelo",     "tipo_marcador", "fk_motor",
                         "cod",         "nome",     "pk_icadorc", "itemorc",       "cadpro",
                         "disc1",       "unid1",    "descricao",  "qtd",           "abast_hash"};
  std::vector<std::string> members;
  for (const auto& member : first) members.emplace_back(member.key());
  EXPECT_EQ(members, std::vector<std::string>(std::begin(names), std::end(names)));
  // Header 12 names a supplier of its own (codif_rp); its vehicle has no marker.
  EXPECT_EQ(first.at("pk_icadorc").as_int64(), 1200);
  EXPECT_EQ(first.at("dtorc").as_string(), "2045-01-05T09:00:00.000Z");
  EXPECT_EQ(first.at("codif_rp").as_int64(), 20);
  EXPECT_EQ(first.at("codif").as_int64(), 20);
  EXPECT_EQ(first.at("nomefor").as_string(), "POSTO DO RP");
  EXPECT_EQ(first.at("modelo").as_string(), "CAMINHONETE");
  EXPECT_EQ(first.at("tipo_marcador").as_string(), "Hodômetro");
  EXPECT_EQ(first.at("fk_motor").as_int64(), 1);
  EXPECT_EQ(first.at("cod").as_int64(), 501);
  EXPECT_EQ(first.at("nome").as_string(), "JOSE");
  EXPECT_EQ(first.at("descricao").as_string(), "LITRO");
  EXPECT_EQ(first.at("abast_hash").as_string(), "H0");
  // Header 13: no vehicle at all; header 11: the vehicle's own marker, the header's supplier.
  EXPECT_EQ(data[1].at("tipo_marcador").as_string(), "Hodômetro");
  EXPECT_TRUE(data[1].at("modelo").is_null());
  EXPECT_EQ(data[2].at("tipo_marcador").as_string(), "HORIMETRO");
  EXPECT_TRUE(data[2].at("codif_rp").is_null());
  EXPECT_EQ(data[2].at("nomefor").as_string(), "POSTO CENTRAL");
}

TEST_F(AbastecimentosRoutes, ACPFWithCharactersBeyondASCIIHasNoOpenItems) {
  for (const char* cpf : {"12%C3%A9", "1234567890%E4%B8%AD", "%F0%9F%98%80%F0%9F%98%80"}) {
    const auto answer =
        Get(std::string("/api/vorn/abastecimentos/") + cpf + "?exercicio=2045&limit=5");
    ASSERT_EQ(answer.Status, 200) << cpf << ": " << answer.Body;
    EXPECT_EQ(answer.Json.at("records").as_int64(), 0) << cpf;
    EXPECT_TRUE(answer.Json.at("data").as_array().empty()) << cpf;
  }
}

TEST_F(AbastecimentosRoutes, Errors) {
  auto cases = ConnectionErrorCases("/api/vorn/abastecimentos/12345678901");
  const auto validar = ConnectionErrorCases("/api/vorn/abastecimentos/motorista/1/validar");
  cases.insert(cases.end(), validar.begin(), validar.end());
  cases.insert(
      cases.end(),
      {
          {"/api/vorn/abastecimentos/1?exercicio=2045&fields=zz.x,eq,1", 500, ""},
          {"/api/vorn/abastecimentos/1?exercicio=2045&fields=i.qtd%20or%201=1,eq,1", 400, ""},
          {"/api/vorn/abastecimentos/1?exercicio=2045&sort=i.qtd;drop%20table%20motor", 400, ""},
      });
  Fixture->ExpectErrors(cases);
}

}  // namespace
}  // namespace vorn::test
