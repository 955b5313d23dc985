// Suppliers by a person's CPF: whether the person is a supplier, a partner of a supplier company or
// an authorized employee, the person's own supplier code, and the companies the person may act for.

#include "Fornecedor.h"

#include "Funcionarios.Autorizados.h"
#include "Request.Scope.h"
#include "Resource.Send.h"
#include "Resources.Modules.h"
#include "Utils.Mascaras.h"
#include "Utils.StringUtils.h"

#include <boost/json/object.hpp>

#include <memory>
#include <variant>

namespace vorn {

using enum platform::TFieldType;

namespace {

// The columns of each list of companies, with the types the database gives them.
const std::vector<platform::TFieldDef> kEmpresaFields{
    {"CODIGO_EMPRESA", ftInteger, 0, "CODIF"},
    {"CNPJ_EMPRESA", ftString, 18, "INSMF"},
    {"NOMEEMPRESA", ftString, 50, "NOME"},
    {"ENDERECO", ftString, 120, "ENDER"},
};

// Each statement is one line as designed (its runs of blanks belong to it).
// clang-format off
const TQueryDesign kFornecedor{
    "EhFornecedor",
    {"select A.CODIF from DESFOR A where (A.INSMF = :CPF_NUMEROS or A.INSMF = :CPF_FORMATADO)"},
    {}};

const TQueryDesign kSocio{
    "EhSocio",
    {"select A.CODIF from DESFOR A where exists(select first 1 X.CODIF              from DESFOR_SOCIOS X              inner join DESFOR Y on Y.CODIF = X.CODIF_SOCIO              where X.CODIF = A.CODIF and                    (Y.INSMF = :CPF_NUMEROS or Y.INSMF = :CPF_FORMATADO)) "},
    {}};

const TQueryDesign kFuncionario{
    "EhFuncionario",
    {"select CODIF from DESFOR_AUT_APP A where CPF = :CPF"},
    {}};

const TQueryDesign kEmpresasSocio{
    "EmpresasSocio",
    {"select A.CODIF CODIGO_EMPRESA, A.INSMF CNPJ_EMPRESA, A.NOME NOMEEMPRESA, ENDER ENDERECO from DESFOR A where exists(select first 1 X.CODIF              from DESFOR_SOCIOS X              inner join DESFOR Y on Y.CODIF = X.CODIF_SOCIO              where X.CODIF = A.CODIF and                    (Y.INSMF = :CPF_NUMEROS or Y.INSMF = :CPF_FORMATADO))"},
    kEmpresaFields};

const TQueryDesign kEmpresasProprias{
    "EmpresasProprias",
    {"select A.CODIF CODIGO_EMPRESA, A.INSMF CNPJ_EMPRESA, A.NOME NOMEEMPRESA, ENDER ENDERECO from DESFOR A where (A.INSMF = :CPF_NUMEROS or A.INSMF = :CPF_FORMATADO)"},
    kEmpresaFields};

const TQueryDesign kEmpresasFuncionario{
    "EmpresasFuncionario",
    {"select F.CODIF CODIGO_EMPRESA, F.INSMF CNPJ_EMPRESA, F.NOME NOMEEMPRESA, ENDER ENDERECO from DESFOR_AUT_APP A inner join DESFOR F on A.CODIF = F.CODIF where A.CPF = :CPF"},
    kEmpresaFields};
// clang-format on

// The authorized employees' CPF is compared exactly as received.
TBindings CPFAsSent(const std::string& ACPF) {
  return TextBindings({{"CPF", ACPF}});
}

const TDesigns kDesigns{&kFornecedor,       &kSocio,
                        &kFuncionario,      &kEmpresasSocio,
                        &kEmpresasProprias, &kEmpresasFuncionario};

bool Found(TRequestScope& AScope, const TQueryDesign& ADesign, const TBindings& ABindings) {
  return !AScope.Open(ADesign, ABindings).Eof();
}

// The person's own supplier code, 0 when the person is none.
int IdSocio(TRequestScope& AScope, const std::string& ACPF) {
  platform::TCursor& cursor = AScope.Open(kFornecedor, CPFForms(ACPF));
  if (cursor.Eof()) return 0;
  const auto* codif = std::get_if<std::int32_t>(&cursor.Value(0));
  return codif ? *codif : 0;
}

void Validar(platform::THttpRequest& ARequest, platform::THttpResponse& AResponse,
             TDataSources& ASources) {
  TRequestScope scope(ARequest, kDesigns, ASources);
  const std::string& cpf = ARequest.PathParams.at("cpf");
  // The look-ups run in this order; the answer lists them in another.
  const int idSocio = IdSocio(scope, cpf);
  const bool isFuncionario = CabeNaTabela(cpf) && Found(scope, kFuncionario, CPFAsSent(cpf));
  const bool isSocio = Found(scope, kSocio, CPFForms(cpf));
  const bool isFornecedor = Found(scope, kFornecedor, CPFForms(cpf));
  AResponse.SendJson(boost::json::object{{"isFornecedor", isFornecedor},
                                         {"isSocio", isSocio},
                                         {"isFuncionario", isFuncionario},
                                         {"idSocio", idSocio}});
}

// The companies as partner, own records, as authorized employee, in that order, as one list.
void Empresas(platform::THttpRequest& ARequest, platform::THttpResponse& AResponse,
              TDataSources& ASources) {
  auto scope = std::make_shared<TRequestScope>(ARequest, kDesigns, ASources);
  const std::string& cpf = ARequest.PathParams.at("cpf");
  std::vector<platform::TCursor*> cursors{&scope->Open(kEmpresasSocio, CPFForms(cpf)),
                                          &scope->Open(kEmpresasProprias, CPFForms(cpf))};
  if (CabeNaTabela(cpf)) cursors.push_back(&scope->Open(kEmpresasFuncionario, CPFAsSent(cpf)));
  SendList(ARequest, AResponse, cursors, std::move(scope));
}

const TResource kResource{
    "Fornecedor",
    kDesigns,
    {
        {.Method = "GET",
         .Path = "/fornecedores/:cpf/validar",
         .Summary = "What a CPF makes of a person",
         .Kind = TAnswerKind::Json,
         .Handler = &Validar,
         .Members = {{"isFornecedor", ftBoolean},
                     {"isSocio", ftBoolean},
                     {"isFuncionario", ftBoolean},
                     {"idSocio", ftInteger}},
         .Description = "Whether the person of the CPF (with or without its mask) is a supplier, "
                        "a partner of a supplier company, or an employee a partner authorized (the "
                        "CPF compared as sent), and the person's own supplier code (0 when none)."},
        {.Method = "GET",
         .Path = "/fornecedores/:cpf/empresas",
         .Summary = "Companies a person may act for",
         .Handler = &Empresas,
         .AnswerDesigns = {&kEmpresasSocio, &kEmpresasProprias, &kEmpresasFuncionario},
         .Description = "The companies of the person of the CPF (with or without its mask) as "
                        "one list: those the person is a partner of, the person's own supplier "
                        "records, then those a partner authorized the person for (the CPF "
                        "compared as sent)."},
    }};

}  // namespace

TBindings CPFForms(const std::string& ACPF) {
  return {{"CPF_NUMEROS", TStringUtils::ExtractNumber(ACPF)},
          {"CPF_FORMATADO", ComparableText(TMascaras::CPF(ACPF))}};
}

const TResource& FornecedorResource() {
  return kResource;
}

}  // namespace vorn
