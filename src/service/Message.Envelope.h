#pragma once
// The messages a write gives back: errors, warnings and infos, each optionally tied to a field.
// Any message at all makes the write fail, and the request answers 400 with them.

#include "Http.Types.h"

#include <boost/json/array.hpp>

#include <string>
#include <string_view>

namespace vorn {

class TMessageEnvelope {
 public:
  // {"error": text} or {"field": name, "error": text}; likewise "warning" and "info". Blank text,
  // or a blank field name in the field forms, adds nothing.
  TMessageEnvelope& Error(std::string_view AText);
  TMessageEnvelope& Error(std::string_view AText, std::string_view AFieldName);
  TMessageEnvelope& Warning(std::string_view AText);
  TMessageEnvelope& Warning(std::string_view AText, std::string_view AFieldName);
  TMessageEnvelope& Info(std::string_view AText);
  TMessageEnvelope& Info(std::string_view AText, std::string_view AFieldName);

  bool HasMessages() const { return !FMessages.empty(); }
  const boost::json::array& Messages() const { return FMessages; }
  // The messages joined into one sentence: "Campo A. Campo B. C".
  std::string ToString() const;

 private:
  TMessageEnvelope& Add(std::string_view AKind, std::string_view AText,
                        const std::string_view* AFieldName);
  boost::json::array FMessages;
};

// With messages: answers 400 with a copy of them (content type "application/json") and gives
// true; without, leaves AResponse as it is and gives false.
bool SendMessages(platform::THttpResponse& AResponse, const TMessageEnvelope& AEnvelope);

}  // namespace vorn
