/*
 * Collects messages as JSON objects and gives them out as one sentence or as the body of a 400
 * response. The Error, Warning and Info overloads go through Add, which stores the text under its
 * kind as the key; ToString finds it by trying the same keys, so a new kind must be added there
 * too.
 */
#include "Message.Envelope.h"

#include "Text.h"

#include <boost/json/object.hpp>

namespace vorn {
using platform::Trim;

TMessageEnvelope& TMessageEnvelope::Add(std::string_view AKind, std::string_view AText,
                                        const std::string_view* AFieldName) {
  // Blank text or a blank field name drops the whole message; a null AFieldName means no field was
  // given and is accepted.
  if (Trim(AText).empty() || (AFieldName && Trim(*AFieldName).empty())) return *this;
  boost::json::object message;
  if (AFieldName) message["field"] = *AFieldName;
  message[AKind] = AText;
  FMessages.push_back(std::move(message));
  return *this;
}

TMessageEnvelope& TMessageEnvelope::Error(std::string_view AText) {
  return Add("error", AText, nullptr);
}
TMessageEnvelope& TMessageEnvelope::Error(std::string_view AText, std::string_view AFieldName) {
  return Add("error", AText, &AFieldName);
}
TMessageEnvelope& TMessageEnvelope::Warning(std::string_view AText) {
  return Add("warning", AText, nullptr);
}
TMessageEnvelope& TMessageEnvelope::Warning(std::string_view AText, std::string_view AFieldName) {
  return Add("warning", AText, &AFieldName);
}
TMessageEnvelope& TMessageEnvelope::Info(std::string_view AText) {
  return Add("info", AText, nullptr);
}
TMessageEnvelope& TMessageEnvelope::Info(std::string_view AText, std::string_view AFieldName) {
  return Add("info", AText, &AFieldName);
}

std::string TMessageEnvelope::ToString() const {
  std::string sentence;
  for (const auto& item : FMessages) {
    // "Saved." and "Check it" join as "Saved. Check it"; a first text without its full stop gets
    // ". " instead.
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

bool SendMessages(platform::THttpResponse& AResponse, const TMessageEnvelope& AEnvelope) {
  // An empty envelope leaves the response untouched; one message of whatever kind, even info, is
  // enough for the 400.
  if (!AEnvelope.HasMessages()) return false;
  AResponse.Status = 400;
  AResponse.SendJson(boost::json::value(AEnvelope.Messages()));
  AResponse.ContentType = "application/json";
  return true;
}

}  // namespace vorn
