// The supplier routes on a real accounting database: what a CPF, written with or without its mask,
// makes of a person, and the companies the person may act for.

#include "ResourceFixture.h"

#include <gtest/gtest.h>
#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace vorn::test {
namespace {

struct TFornecedorBed {
  static constexpr const char* kModule = "Fornecedor";
  static constexpr int kYear = 2043;
  // Companies 10 and 20. Maria (101, stored punctuated) is partner of 10 and its authorized
  // employee under her bare digits; Joao (102, stored bare) is an employee of 20 under a hyphen
  // form; Ana (106) is stored with a hyphen and no points; two records (105, then 104) carry one
  // document.
  static constexpr const char* kRows = R"(
insert into DESFOR (CODIF, INSMF, NOME, ENDER) values (10, '11.111.111/0001-11', 'EMPRESA DEZ', 'RUA A, 10');
insert into DESFOR (CODIF, INSMF, NOME, ENDER) values (20, '22.222.222/0001-22', 'EMPRESA VINTE', 'RUA B, 20');
insert into DESFOR (CODIF, INSMF, NOME, ENDER) values (101, '123.456.789-01', 'MARIA', 'RUA C, 1');
insert into DESFOR (CODIF, INSMF, NOME, ENDER) values (102, '98765432100', 'JOAO', null);
insert into DESFOR (CODIF, INSMF, NOME) values (105, '44455566677', 'PEDRO (SEGUNDO CADASTRO)');
insert into DESFOR (CODIF, INSMF, NOME) values (104, '44455566677', 'PEDRO');
insert into DESFOR (CODIF, INSMF, NOME) values (106, '555666777-88', 'ANA');
insert into DESFOR_SOCIOS (CODIF, CODIF_SOCIO) values (10, 101);
insert into DESFOR_AUT_APP (CODIF, CODIF_SOCIO, CPF) values (10, 101, '12345678901');
insert into DESFOR_AUT_APP (CODIF, CODIF_SOCIO, CPF) values (20, 101, '987654321-00');
)";
};

class FornecedorRoutes : public ResourceTest<TFornecedorBed> {
 protected:
  static std::string Path(const std::string& ACPF, const char* ARoute) {
    return "/api/vorn/fornecedores/" + ACPF + "/" + ARoute + "?exercicio=2043";
  }
};

TEST_F(FornecedorRoutes, ValidationMatchesTheCPFInBothFormsAndTheEmployeeCPFExactly) {
  // The first of the records holding one document, as the database returns them.
  const auto first = std::get<std::int32_t>(
      Bed().Scalar(2043, "select A.CODIF from DESFOR A where A.INSMF = '44455566677'"));
  const struct {
    std::string CPF;
    bool Fornecedor, Socio, Funcionario;
    std::int64_t IdSocio;
  } cases[] = {
      // Stored punctuated: found from the bare digits (mask form) and from the same text.
      {"12345678901", true, true, true, 101},
      {"123.456.789-01", true, true, false, 101},
      // A hyphen without points is its own mask form: not the punctuated record.
      {"123456789-01", false, false, false, 0},
      // Stored bare: found from every form through the digits.
      {"98765432100", true, false, false, 102},
      {"987.654.321-00", true, false, false, 102},
      {"987654321-00", true, false, true, 102},
      // Stored with a hyphen only: found from that text, not from the digits or the mask.
      {"555666777-88", true, false, false, 106},
      {"55566677788", false, false, false, 0},
      {"444.555.666-77", true, false, false, first},
      {"00000000000", false, false, false, 0},
      // Longer than any stored document: compared as it is, so nobody; its mask form keeps only
      // the first eleven digits and still finds Maria as supplier and partner.
      {std::string(40, '9'), false, false, false, 0},
      {"12345678901" + std::string(40, '9'), true, true, false, 101},
      // So does a character the database cannot store after them; the employee CPF compared as
      // sent can be no stored one.
      {"12345678901%E4%B8%AD", true, true, false, 101},
  };
  for (const auto& c : cases) {
    const auto answer = Get(Path(c.CPF, "validar"));
    ASSERT_EQ(answer.Status, 200) << c.CPF << ": " << answer.Body;
    const boost::json::object expected{{"isFornecedor", c.Fornecedor},
                                       {"isSocio", c.Socio},
                                       {"isFuncionario", c.Funcionario},
                                       {"idSocio", c.IdSocio}};
    // Compared as text, so the order of the members counts too.
    EXPECT_EQ(answer.Body, boost::json::serialize(expected)) << c.CPF;
  }
}

TEST_F(FornecedorRoutes, CompaniesListPartnerOwnAndEmployeeRowsInThatOrderUnmerged) {
  const struct {
    std::string CPF;
    std::vector<std::int64_t> Codes;
  } cases[] = {
      // Company 10 as partner, her own record, company 10 again as employee.
      {"12345678901", {10, 101, 10}}, {"123.456.789-01", {10, 101}},
      {"987654321-00", {102, 20}},    {"00000000000", {}},
      {std::string(40, '9'), {}},
  };
  for (const auto& c : cases) {
    const auto answer = Get(Path(c.CPF, "empresas"));
    ASSERT_EQ(answer.Status, 200) << c.CPF << ": " << answer.Body;
    std::vector<std::int64_t> codes;
    for (const auto& row : answer.Json.as_array())
      codes.push_back(row.at("codigo_empresa").as_int64());
    EXPECT_EQ(codes, c.Codes) << c.CPF;
  }
  const auto maria = Get(Path("12345678901", "empresas"));
  EXPECT_EQ(maria.Json.at(0).as_object(),
            (boost::json::object{{"codigo_empresa", 10},
                                 {"cnpj_empresa", "11.111.111/0001-11"},
                                 {"nomeempresa", "EMPRESA DEZ"},
                                 {"endereco", "RUA A, 10"}}));
  EXPECT_TRUE(Get(Path("987654321-00", "empresas")).Json.at(0).at("endereco").is_null());
}

TEST_F(FornecedorRoutes, ACPFWithCharactersBeyondASCIIIsNobody) {
  // The characters are compared, not cut apart or refused, and no stored document holds them.
  for (const char* cpf : {"12%C3%A9", "1234567890%C3%A9", "1234567890%E4%B8%AD",
                          "%E4%B8%AD%E4%B8%AD%E4%B8%AD%E4%B8%AD%E4%B8%AD%E4%B8%AD%E4%B8%AD",
                          "123.456.789-0%F0%9F%98%80"}) {
    const auto validar = Get(Path(cpf, "validar"));
    ASSERT_EQ(validar.Status, 200) << cpf << ": " << validar.Body;
    EXPECT_EQ(validar.Body, R"({"isFornecedor":false,"isSocio":false,"isFuncionario":false,)"
                            R"("idSocio":0})")
        << cpf;
    const auto empresas = Get(Path(cpf, "empresas"));
    ASSERT_EQ(empresas.Status, 200) << cpf << ": " << empresas.Body;
    EXPECT_EQ(empresas.Body, "[]") << cpf;
  }
}

// Maria's companies with the authorized employees' table gone: the last of the three queries fails.
struct TFornecedorSemAutorizadosBed {
  static constexpr const char* kModule = "Fornecedor";
  static constexpr int kYear = 2044;
  static constexpr const char* kRows = R"(
insert into DESFOR (CODIF, INSMF, NOME) values (10, '11.111.111/0001-11', 'EMPRESA DEZ');
insert into DESFOR (CODIF, INSMF, NOME) values (101, '123.456.789-01', 'MARIA');
insert into DESFOR_SOCIOS (CODIF, CODIF_SOCIO) values (10, 101);
drop table DESFOR_AUT_APP;
)";
};

class FornecedorSemAutorizados : public ResourceTest<TFornecedorSemAutorizadosBed> {};

TEST_F(FornecedorSemAutorizados, AFailureWhileListingCompaniesAnswersAnErrorNotAPartialList) {
  const auto answer = Get("/api/vorn/fornecedores/12345678901/empresas?exercicio=2044");
  EXPECT_EQ(answer.Status, 500) << answer.Body;
  ASSERT_TRUE(answer.Json.is_object()) << answer.Body;
  EXPECT_TRUE(answer.Json.as_object().contains("error"));
}

TEST_F(FornecedorRoutes, ConnectionErrors) {
  auto cases = ConnectionErrorCases("/api/vorn/fornecedores/12345678901/validar");
  const auto empresas = ConnectionErrorCases("/api/vorn/fornecedores/12345678901/empresas");
  cases.insert(cases.end(), empresas.begin(), empresas.end());
  Fixture->ExpectErrors(cases);
}

}  // namespace
}  // namespace vorn::test
