/*
 * Answers what a CPF is to the suppliers, and which companies it reaches, by opening designed
 * queries. Statements that search DESFOR.INSMF get the CPF in two spellings from CPFForms; those
 * that search DESFOR_AUT_APP get it as received, and only after CabeNaTabela accepts its length.
 * The yes/no methods just look for a first row, while GetEmpresas hands the opened queries on to
 * its caller.
 */
#include "Services.Fornecedor.h"

#include "Services.Funcionarios.Autorizados.h"
#include "Utils.Mascaras.h"
#include "Utils.StringUtils.h"

#include <variant>

namespace vorn {

namespace {

// Each statement is one line as designed (its runs of blanks belong to it); the fields are the
// columns of the result.
// clang-format off
const TQueryDesign kFornecedor{
    "EhFornecedor",
    {"select A.CODIF from DESFOR A where (A.INSMF = :CPF_NUMEROS or A.INSMF = :CPF_FORMATADO)"},
    {}};

// The CPF is matched on the partner's own DESFOR record (Y), reached through CODIF_SOCIO; the
// CODIF returned is that of the company (A).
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
    {}};

const TQueryDesign kEmpresasProprias{
    "EmpresasProprias",
    {"select A.CODIF CODIGO_EMPRESA, A.INSMF CNPJ_EMPRESA, A.NOME NOMEEMPRESA, ENDER ENDERECO from DESFOR A where (A.INSMF = :CPF_NUMEROS or A.INSMF = :CPF_FORMATADO)"},
    {}};

const TQueryDesign kEmpresasFuncionario{
    "EmpresasFuncionario",
    {"select F.CODIF CODIGO_EMPRESA, F.INSMF CNPJ_EMPRESA, F.NOME NOMEEMPRESA, ENDER ENDERECO from DESFOR_AUT_APP A inner join DESFOR F on A.CODIF = F.CODIF where A.CPF = :CPF"},
    {}};
// clang-format on

// The authorized employees' CPF is compared exactly as received.
TParamTexts CPFAsSent(const std::string& ACPF) {
  return {{"CPF", ACPF}};
}

}  // namespace

// For "111.222.333-44" the pair is "11122233344" and the same masked text, so a record matches
// whichever of the two spellings it was stored in.
TParamTexts CPFForms(const std::string& ACPF) {
  return {{"CPF_NUMEROS", TStringUtils::ExtractNumber(ACPF)},
          {"CPF_FORMATADO", TMascaras::CPF(ACPF)}};
}

const TDesigns& TServiceFornecedor::Designs() {
  static const TDesigns designs{&kFornecedor,       &kSocio,
                                &kFuncionario,      &kEmpresasSocio,
                                &kEmpresasProprias, &kEmpresasFuncionario};
  return designs;
}

TServiceFornecedor::TServiceFornecedor(IServiceBaseContextPtr AContext)
    : TServiceBase(std::move(AContext), Designs()) {}

bool TServiceFornecedor::EhFornecedor(const std::string& ACPF) {
  return !Open(kFornecedor, CPFForms(ACPF)).Eof();
}

bool TServiceFornecedor::EhSocio(const std::string& ACPF) {
  return !Open(kSocio, CPFForms(ACPF)).Eof();
}

bool TServiceFornecedor::EhFuncionario(const std::string& ACPF) {
  // The length test must come first, since && then skips Open. Eleven bare digits are looked up;
  // "111.222.333-44" has 14 characters, over the limit of 12, and gives false without a query.
  return TServiceFuncionariosAutorizados::CabeNaTabela(ACPF) &&
         !Open(kFuncionario, CPFAsSent(ACPF)).Eof();
}

int TServiceFornecedor::GetIdSocio(const std::string& ACPF) {
  platform::TQuery& query = Open(kFornecedor, CPFForms(ACPF));
  // The statement has no order by, so among several matching records the database decides which
  // one comes first.
  if (query.Eof()) return 0;
  // std::get_if gives null when the value is not held as a 32-bit integer. That also ends as 0, so
  // 0 does not tell a missing supplier from a code of another type.
  const auto* codif = std::get_if<std::int32_t>(&query.Value(0));
  return codif ? *codif : 0;
}

TQuerys TServiceFornecedor::GetEmpresas(const std::string& ACPF) {
  TQuerys querys{&Open(kEmpresasSocio, CPFForms(ACPF)), &Open(kEmpresasProprias, CPFForms(ACPF))};
  // A CPF too long for the table adds no third query, so callers must cope with two entries as
  // well as three.
  if (TServiceFuncionariosAutorizados::CabeNaTabela(ACPF))
    querys.push_back(&Open(kEmpresasFuncionario, CPFAsSent(ACPF)));
  return querys;
}

}  // namespace vorn
