/*
 * Collects the messages of an operation in an envelope. Error, Warning and Info, and the
 * conditional warnings, all end in Add, which stores one JSON object per message in call order and
 * returns the envelope, so calls can be chained. The collected messages are read either as the
 * JSON array or as one sentence.
 */
#include "Server.Response.h"

#include "Text.h"

#include <boost/json/object.hpp>

#include "Http.Types.h"

namespace vorn {
using platform::Trim;

IResponse::TPtr TResponse::New() {
  return std::make_shared<TResponse>();
}

// A blank text, or a field name that is given but blank, adds nothing; a null field name means a
// message without a field. Texts are stored untrimmed: Error("Valor inválido", "valor") gives
// {"field":"valor","error":"Valor inválido"}. Returning shared_from_this requires the envelope to
// be held by a shared_ptr, as New makes it.
IResponse::TPtr TResponse::Add(const char* AKind, const std::string& AText,
                               const std::string* AFieldName) {
  if (Trim(AText).empty() || (AFieldName && Trim(*AFieldName).empty())) return shared_from_this();
  boost::json::object message;
  if (AFieldName) message["field"] = *AFieldName;
  message[AKind] = AText;
  if (!FMessages) FMessages.emplace();
  FMessages->push_back(std::move(message));
  return shared_from_this();
}

// Any value but zero counts as set, negative ones included.
IResponse::TPtr TResponse::WarningIfSet(std::int64_t AValue, const std::string& AText) {
  return WarningIf(AValue != 0, AText);
}
IResponse::TPtr TResponse::WarningIfNotSet(std::int64_t AValue, const std::string& AText) {
  return WarningIf(AValue == 0, AText);
}
// Text made only of blanks counts as empty.
IResponse::TPtr TResponse::WarningIfEmpty(const std::string& AValue, const std::string& AText) {
  return WarningIf(Trim(AValue).empty(), AText);
}
IResponse::TPtr TResponse::WarningIfNotEmpty(const std::string& AValue, const std::string& AText) {
  return WarningIf(!Trim(AValue).empty(), AText);
}
IResponse::TPtr TResponse::WarningIf(bool ACondition, const std::string& AText) {
  return ACondition ? Warning(AText) : shared_from_this();
}
IResponse::TPtr TResponse::WarningIfNot(bool ACondition, const std::string& AText) {
  return WarningIf(!ACondition, AText);
}

IResponse::TPtr TResponse::Error(const std::string& AText) {
  return Add("error", AText, nullptr);
}
IResponse::TPtr TResponse::Error(const std::string& AText, const std::string& AFieldName) {
  return Add("error", AText, &AFieldName);
}
IResponse::TPtr TResponse::Warning(const std::string& AText) {
  return Add("warning", AText, nullptr);
}
IResponse::TPtr TResponse::Warning(const std::string& AText, const std::string& AFieldName) {
  return Add("warning", AText, &AFieldName);
}
IResponse::TPtr TResponse::Info(const std::string& AText) {
  return Add("info", AText, nullptr);
}
IResponse::TPtr TResponse::Info(const std::string& AText, const std::string& AFieldName) {
  return Add("info", AText, &AFieldName);
}

bool TResponse::HasMessages() const {
  return FMessages && !FMessages->empty();
}

// Null until the first message is added. The pointer leads into the envelope itself, so it must
// not outlive it.
const boost::json::array* TResponse::Messages() const {
  return FMessages ? &*FMessages : nullptr;
}

// Joins the texts, without field names, adding a full stop only where the text before lacks one:
// "Saldo insuficiente" and "Data inválida." give "Saldo insuficiente. Data inválida."
std::string TResponse::ToString() const {
  std::string sentence;
  if (!FMessages) return sentence;
  for (const auto& item : *FMessages) {
    if (!sentence.empty()) sentence += sentence.back() == '.' ? " " : ". ";
    const auto& message = item.as_object();
    for (const char* kind : {"error", "warning", "info"}) {
      if (const auto* text = message.if_contains(kind)) {
        sentence += Trim(text->as_string());
        break;
      }
    }
  }
  return sentence;
}

}  // namespace vorn
