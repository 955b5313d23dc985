/*
 * Lists, inserts and deletes the rows of DESFOR_AUT_APP, which tie a CPF to a company and to the
 * partner who authorized it. Listing and inserting go through the base class with designed
 * queries, while Delete binds and runs its own statement. Append and Validate share
 * FNotWholeNumbers: the first fills it from the raw body, the second turns it into error messages,
 * so one instance can handle only one append at a time.
 */
#include "Services.Funcionarios.Autorizados.h"

#include "Json.Text.h"
#include "Text.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace vorn {

using enum platform::TFieldType;

namespace {

// The statements line for line as designed; the list ends with an empty line.
// clang-format off
const TQueryDesign kPesquisa{
    "qryPesquisa",
    {
        "select A.CPF, F.NOME as USUARIO_INCLUIU",
        "from DESFOR_AUT_APP A",
        "inner join DESFOR F on F.CODIF = A.CODIF_SOCIO",
        "",
    },
    {
        {"CPF", ftString, TServiceFuncionariosAutorizados::kCPFLength, "CPF"},
        {"USUARIO_INCLUIU", ftString, 50, "NOME"},
    }};

const TQueryDesign kCadastros{
    "qryCadastros",
    {
        "select A.CODIF, A.CODIF_SOCIO, A.CPF",
        "from DESFOR_AUT_APP A  ",
    },
    {
        {"CODIF", ftInteger, 0, "CODIF", true, true},
        {"CODIF_SOCIO", ftInteger, 0, "CODIF_SOCIO", true, true},
        {"CPF", ftString, TServiceFuncionariosAutorizados::kCPFLength, "CPF", true, true},
    }};

const TQueryDesign kDelete{
    "Delete",
    {"delete from DESFOR_AUT_APP where CODIF = :CODIF and CODIF_SOCIO = :CODIF_SOCIO and CPF = :CPF"},
    {}};
// clang-format on

// The body member the insert loads into a field: the lower-case name first, then the name itself.
const boost::json::value* MemberOf(const boost::json::object& AJSON, const std::string& AField) {
  // The order counts when a body holds both spellings: with "codif": 5 and "CODIF": "x" the 5 is
  // checked. It has to agree with the insert's own choice, or the check would pass a value other
  // than the one stored.
  const boost::json::value* member = AJSON.if_contains(platform::Lower(AField));
  return member ? member : AJSON.if_contains(AField);
}

// A value the insert would read as a whole number; null and empty text (which clear the field)
// pass.
bool IsWholeNumber(const boost::json::value& AValue) {
  const std::string text = platform::JsonText(AValue);
  if (text.empty()) return true;
  std::int32_t number = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
  // Both conditions are needed. "12" passes; "12.5" parses as 12 but stops at the point, before
  // the end of the text; "3000000000" is read to its end but does not fit 32 bits.
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

const TDesigns& TServiceFuncionariosAutorizados::Designs() {
  static const TDesigns designs{&kPesquisa, &kCadastros, &kDelete};
  return designs;
}

TServiceFuncionariosAutorizados::TServiceFuncionariosAutorizados(IServiceBaseContextPtr AContext)
    : TServiceBase(std::move(AContext), Designs()) {}

bool TServiceFuncionariosAutorizados::CabeNaTabela(const std::string& ACPF) {
  // Characters of UTF-8 text: every byte but the continuation bytes.
  const auto characters = std::count_if(ACPF.begin(), ACPF.end(),
                                        [](unsigned char AByte) { return (AByte & 0xC0) != 0x80; });
  // "é" is the bytes C3 A9, and A9 & C0 is 80, so the pair counts once. Exactly 12 characters
  // still fit, and empty text passes.
  return characters <= kCPFLength;
}

platform::TQuery& TServiceFuncionariosAutorizados::ListAll(const TQueryParams& AParams) {
  return OpenList(kPesquisa, AParams);
}

IResponsePtr TServiceFuncionariosAutorizados::Append(boost::json::object AJSONObject) {
  // The list outlives the call; a name left from an earlier body would refuse the next good one.
  FNotWholeNumbers.clear();
  for (const char* field : {"CODIF", "CODIF_SOCIO"}) {
    const boost::json::value* member = MemberOf(AJSONObject, field);
    // A missing member is not reported here; only a value that is present and unreadable is.
    if (member && !IsWholeNumber(*member)) FNotWholeNumbers.emplace_back(field);
  }
  IResponsePtr response;
  // The body is given up here, so the checks above must come before this call.
  AppendFromJSON(Query(kCadastros), std::move(AJSONObject), response);
  return response;
}

// The query is left unread because the verdict was reached on the body, where bad text can still
// be told from a real 0. With no names gathered the envelope comes back empty.
IResponsePtr TServiceFuncionariosAutorizados::Validate(platform::TQuery&) {
  IResponsePtr response = TResponse::New();
  for (const std::string& field : FNotWholeNumbers)
    response->Error("O campo " + field + " deve ser um número inteiro.", field);
  return response;
}

void TServiceFuncionariosAutorizados::Delete(const std::string& AEmpresa, const std::string& ASocio,
                                             const std::string& ACPF) {
  if (!CabeNaTabela(ACPF)) return;  // no such row to remove
  auto& connection = GetConnection();
  // Started outside the try, so a failure to start does not lead into the rollback.
  connection.StartTransaction();
  try {
    platform::TQuery& query = Query(kDelete);
    // The two codes are bound as text like the CPF, which leaves their conversion to the database.
    for (const auto& [name, text] :
         TParamTexts{{"CODIF", AEmpresa}, {"CODIF_SOCIO", ASocio}, {"CPF", ACPF}})
      query.SetParam(name, text, ftString);
    query.ExecSQL();
    connection.Commit();
  } catch (...) {
    // Rolls back only while the transaction is still open, then rethrows so that the caller gets
    // the original error.
    if (connection.InTransaction()) connection.Rollback();
    throw;
  }
}

}  // namespace vorn
