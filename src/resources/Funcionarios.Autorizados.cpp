// Employees a partner authorized to act for a supplier company: list, add, remove.

#include "Funcionarios.Autorizados.h"

#include "Db.Error.h"
#include "Json.Text.h"
#include "Request.Scope.h"
#include "Resource.Insert.h"
#include "Resource.Send.h"
#include "Resources.Modules.h"
#include "Text.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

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
        {"CPF", ftString, kCPFLength, "CPF"},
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
        {"CPF", ftString, kCPFLength, "CPF", true, true},
    }};

const TQueryDesign kDelete{
    "Delete",
    {"delete from DESFOR_AUT_APP where CODIF = :CODIF and CODIF_SOCIO = :CODIF_SOCIO and CPF = :CPF"},
    {}};
// clang-format on

// A value the insert would read as a whole number; null and empty text (which clear the field)
// pass.
bool IsWholeNumber(const boost::json::value& AValue) {
  const std::string text = platform::JsonText(AValue);
  return text.empty() || platform::ParseWholeNumber<std::int32_t>(text).has_value();
}

// A CPF the insert may store: text without control characters, or a whole number (stored as its
// digits). A number with a fraction or an exponent, or beyond 64 bits, would be stored in the
// parser's rewriting ("1.5E0"), not as sent. Null clears the field, as for every other member.
bool IsCPFValue(const boost::json::value& AValue) {
  if (AValue.is_int64() || AValue.is_uint64() || AValue.is_null()) return true;
  if (!AValue.is_string()) return false;
  const std::string_view text = AValue.get_string();
  std::size_t pos = 0;
  std::uint32_t code = 0;
  while (pos < text.size()) {
    if (!platform::NextCodePoint(text, pos, code)) return false;
    if (platform::IsControlCharacter(code)) return false;
  }
  return true;
}

const TDesigns kDesigns{&kPesquisa, &kCadastros, &kDelete};

constexpr const char* kListDescription =
    "The employees partners authorized, by CPF as stored, with the name of the partner who "
    "authorized each. Filter and sort with the aliases A (DESFOR_AUT_APP) and F (DESFOR, the "
    "partner), e.g. A.CODIF for the employees of one company.";
constexpr const char* kAppendDescription =
    "Stores that the partner codif_socio authorized the employee of the CPF (as sent, at most 12 "
    "characters) to act for the company codif: 204, or 400 with the messages of the write (a "
    "number that is no whole number, an authorization that exists already, a company that does "
    "not).";
constexpr const char* kRemoveDescription =
    "Removes the authorization of the employee of the CPF (as stored) by the partner codif_socio "
    "for the company codif; 204 also when there was none.";

// Stores one authorization through the generic insert: 204, or 400 with the messages. The body is
// read before the database is reached.
void Append(platform::THttpRequest& ARequest, platform::THttpResponse& AResponse,
            TDataSources& ASources) {
  const boost::json::object body = BodyObject(ARequest);
  TRequestScope scope(ARequest, kDesigns, ASources);
  TMessageEnvelope messages;
  AppendAutorizado(body, messages, [&scope](const platform::TStatement& AInsert) {
    StoreRecord(scope.Connection(), AInsert);
  });
  if (!SendMessages(AResponse, messages)) SendNoContent(AResponse);
}

// Runs the delete in a transaction of its own. Removals of one row that arrive together (a double
// click, a retrying proxy) wait for each other; the first removes the row, and the others meet its
// removal as an update conflict, after which a new transaction finds no row and removes nothing.
void RemoveRow(TRequestScope& AScope, const platform::TStatement& ADelete) {
  for (int attempt = 1;; ++attempt) {
    try {
      platform::TTransaction transaction(AScope.Connection(), platform::TIsolation::Snapshot);
      platform::Execute(AScope.Connection(), ADelete);
      transaction.Commit();
      return;
    } catch (const platform::EDatabaseError& e) {
      if (!e.UpdateConflict || attempt == 2) throw;
    }
  }
}

// Removes the authorization: 204, also when there was none.
void Remove(platform::THttpRequest& ARequest, platform::THttpResponse& AResponse,
            TDataSources& ASources) {
  TRequestScope scope(ARequest, kDesigns, ASources);
  const std::string& cpf = ARequest.PathParams.at("cpf");
  if (CabeNaTabela(cpf)) {  // else no such row to remove
    platform::TStatement remove{kDelete.Text(), {}};
    for (const auto& [name, path] :
         {std::pair{"CODIF", "codif"}, {"CODIF_SOCIO", "codif_socio"}, {"CPF", "cpf"}})
      remove.Bindings.push_back({name, ARequest.PathParams.at(path), ftString});
    RemoveRow(scope, remove);
  }
  SendNoContent(AResponse);
}

const TResource kResource{
    "Funcionarios.Autorizados",
    kDesigns,
    {
        {.Method = "GET",
         .Path = "/funcionarios/autorizados",
         .Summary = "List authorized employees",
         .Design = &kPesquisa,
         .ListParams = true,
         .Description = kListDescription},
        {.Method = "POST",
         .Path = "/funcionarios/autorizados",
         .Summary = "Authorize an employee",
         .Kind = TAnswerKind::Insert,
         .Design = &kCadastros,
         .Handler = &Append,
         .Description = kAppendDescription},
        {.Method = "DELETE",
         .Path = "/funcionarios/autorizados/:codif/:codif_socio/:cpf",
         .Summary = "Withdraw an employee's authorization",
         .Kind = TAnswerKind::NoContent,
         .Params = {{.Name = "codif", .Param = "CODIF", .Digits = true},
                    {.Name = "codif_socio", .Param = "CODIF_SOCIO", .Digits = true},
                    {"cpf", "CPF"}},
         .Handler = &Remove,
         .Description = kRemoveDescription},
    }};

}  // namespace

void AppendAutorizado(const boost::json::object& ABody, TMessageEnvelope& AEnvelope,
                      const TInsertStore& AStore) {
  std::vector<std::string> notWholeNumbers;
  for (const char* field : {"CODIF", "CODIF_SOCIO"}) {
    const boost::json::value* member = InsertMember(ABody, field);
    if (member && !IsWholeNumber(*member)) notWholeNumbers.emplace_back(field);
  }
  const boost::json::value* cpf = InsertMember(ABody, "CPF");
  const bool badCPF = cpf && !IsCPFValue(*cpf);
  const auto check = [&](TMessageEnvelope& AEnvelope) {
    for (const std::string& field : notWholeNumbers)
      AEnvelope.Error("O campo " + field + " deve ser um número inteiro.", field);
    if (badCPF)
      AEnvelope.Error("O campo CPF deve ser um texto sem caracteres de controle ou um número.",
                      "CPF");
  };
  InsertFromJson(kCadastros, ABody, AEnvelope, check, AStore);
}

bool CabeNaTabela(const std::string& ACPF) {
  // Characters of UTF-8 text: every byte but the continuation bytes.
  const auto characters = std::count_if(ACPF.begin(), ACPF.end(),
                                        [](unsigned char AByte) { return (AByte & 0xC0) != 0x80; });
  return characters <= kCPFLength && platform::FitsWin1252(ACPF);
}

const TResource& FuncionariosAutorizadosResource() {
  return kResource;
}

}  // namespace vorn
