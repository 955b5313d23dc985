// The body of the authorized-employees insert ("POST /funcionarios/autorizados"), sent as JSON
// through the JSON-body and exception middlewares to a handler doing what the insert route does:
// the body object, the service's Append and the envelope answer. The service's insert query is
// opened on its declared fields without rows, as an empty result opens, so everything up to the
// database write runs; the write itself is replaced by a check of the record it would store.
// Answers 204, 400 and the refusals the route gives with 500 are fine; any other answer, a stored
// code that differs from the body's number, crashes and undefined behaviour are not.

#include "Db.Query.Impl.h"
#include "Funcionarios.Autorizados.h"
#include "Http.Middleware.Exception.h"
#include "Http.Middleware.Json.h"
#include "Http.Router.h"
#include "Json.Text.h"
#include "Message.Envelope.h"
#include "Resource.Insert.h"
#include "Resource.Send.h"
#include "Text.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <variant>

namespace {

using namespace vorn;

[[noreturn]] void Fault(const std::string& AWhat) {
  std::fprintf(stderr, "%s\n", AWhat.c_str());
  std::abort();
}

// What Open leaves on a result without rows: the declared fields, positioned at the end.
void OpenWithoutRows(platform::TQuery& AQuery) {
  auto& impl = platform::TQuery::TImpl::Of(AQuery);
  impl.Fields = impl.FieldDefs;
  impl.Row.assign(impl.Fields.size(), platform::TValue{});
  impl.Active = true;
  impl.State = platform::TDataSetState::dsBrowse;
  impl.Eof = true;
}

// The record reaches the write only with each code the body's whole number and the CPF its text.
void CheckStored(const platform::TQuery& AQuery, const boost::json::object& ABody) {
  if (AQuery.PendingUpdates() != 1) Fault("the insert would not write exactly one record");
  for (const char* field : {"CODIF", "CODIF_SOCIO"}) {
    const auto* stored = std::get_if<std::int32_t>(&AQuery.FieldValue(field));
    const std::string text = platform::JsonText(*InsertMember(ABody, field));
    std::int32_t number = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (!stored || ec != std::errc() || end != text.data() + text.size() || *stored != number)
      Fault(std::string(field) + " stored other than the body's whole number '" + text + "'");
  }
  const auto* cpf = std::get_if<std::string>(&AQuery.FieldValue("CPF"));
  if (!cpf || *cpf != platform::JsonText(*InsertMember(ABody, "CPF")))
    Fault("CPF stored other than the body's text");
}

// The insert route's steps on a query without a database: its write checks the record instead.
void Insert(platform::THttpRequest& ARequest, platform::THttpResponse& AResponse) {
  const boost::json::object body = BodyObject(ARequest);
  platform::TQuery cadastros(CadastrosDesign().Name);
  CadastrosDesign().ApplyTo(cadastros);
  OpenWithoutRows(cadastros);
  bool stored = false;
  TMessageEnvelope envelope;
  AppendAutorizado(cadastros, body, envelope, [&](platform::TQuery& AQuery) {
    if (AQuery.State() == platform::TDataSetState::dsInsert) AQuery.Post();
    CheckStored(AQuery, body);
    stored = true;
  });
  if (!SendMessages(AResponse, envelope)) {
    if (!stored) Fault("a write answered without storing");
    SendNoContent(AResponse);
  }
}

const platform::TRouter& Router() {
  static const auto router = [] {
    auto made = std::make_unique<platform::TRouter>();
    made->Use(platform::JsonBody("UTF-8"))
        .Use(platform::HandleException())
        .SetPrefix("/api/vorn")
        .Post("/funcionarios/autorizados", &Insert);
    return made;
  }();
  return *router;
}

bool ExpectedAnswer(const platform::THttpResponse& AResponse) {
  if (AResponse.Status == 204 || AResponse.Status == 400) return true;
  if (AResponse.Status != 500) return false;
  return AResponse.Body == R"({"error":"Invalid class typecast"})" ||
         (platform::StartsWithText(AResponse.Body, R"({"error":"Field ')") &&
          platform::ContainsText(AResponse.Body, "' must have a value\"}"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
  // Odd first bytes send the body without the JSON content type: the route parses it itself.
  const bool declared = ASize == 0 || (AData[0] & 1) == 0;
  platform::THttpRequest request;
  request.Method = "POST";
  request.Path = "/api/vorn/funcionarios/autorizados";
  request.Headers = {{"Content-Type", declared ? "application/json" : "text/plain"}};
  request.Body.assign(reinterpret_cast<const char*>(AData), ASize);
  const platform::THttpResponse response = Router().Handle(request);
  if (!ExpectedAnswer(response))
    Fault("unexpected answer " + std::to_string(response.Status) + ": " + response.Body);
  return 0;
}
