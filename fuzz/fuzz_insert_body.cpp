// The body of the authorized-employees insert ("POST /funcionarios/autorizados"), sent as JSON
// through the JSON-body and exception middlewares to a handler doing what the insert route does:
// the body object, the service's Append and the envelope answer. Everything up to the database
// write runs; the write itself is replaced by a check of the statement it would run.
// Answers 204, 400 and the refusals the route gives with 500 are fine; any other answer, a stored
// code that differs from the body's number, crashes and undefined behaviour are not.

#include "Funcionarios.Autorizados.h"
#include "Http.Middleware.Exception.h"
#include "Http.Middleware.Json.h"
#include "Http.Router.h"
#include "Json.Text.h"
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

const platform::TValue* Bound(const platform::TStatement& AInsert, const std::string& AName) {
  for (const auto& binding : AInsert.Bindings)
    if (binding.Name == AName) return &binding.Value;
  return nullptr;
}

// The row reaches the write only with each code the body's whole number and the CPF its text.
void CheckStored(const platform::TStatement& AInsert, const boost::json::object& ABody) {
  if (AInsert.Bindings.size() != 3) Fault("the insert would not write the three columns");
  for (const char* field : {"CODIF", "CODIF_SOCIO"}) {
    const platform::TValue* value = Bound(AInsert, field);
    const auto* stored = value ? std::get_if<std::int32_t>(value) : nullptr;
    const std::string text = platform::JsonText(*InsertMember(ABody, field));
    std::int32_t number = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (!stored || ec != std::errc() || end != text.data() + text.size() || *stored != number)
      Fault(std::string(field) + " stored other than the body's whole number '" + text + "'");
  }
  const platform::TValue* value = Bound(AInsert, "CPF");
  const auto* cpf = value ? std::get_if<std::string>(value) : nullptr;
  if (!cpf || *cpf != platform::JsonText(*InsertMember(ABody, "CPF")))
    Fault("CPF stored other than the body's text");
}

// The insert route's steps without a database: its write checks the statement instead.
void Insert(platform::THttpRequest& ARequest, platform::THttpResponse& AResponse) {
  const boost::json::object body = BodyObject(ARequest);
  int stored = 0;
  TMessageEnvelope envelope;
  AppendAutorizado(body, envelope, [&](const platform::TStatement& AInsert) {
    CheckStored(AInsert, body);
    ++stored;
  });
  if (!SendMessages(AResponse, envelope)) {
    if (stored != 1) Fault("a write answered without storing one row");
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
