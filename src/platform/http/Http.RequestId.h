#pragma once
// Request ids and trace context. Every request gets an id: the caller's X-Request-Id when it is
// one a log line can carry as it stands, else a new random one. Its answer sends the id back, the
// outbound calls made for it pass it on together with a well-formed W3C traceparent, and the
// service's log lines about it end with it, so a gateway's, this service's and the called
// services' records of one request can be joined.

#include "Http.Types.h"

#include <string>
#include <string_view>

namespace vorn::platform {

inline constexpr std::string_view kRequestIdHeader = "X-Request-Id";
inline constexpr std::string_view kTraceparentHeader = "traceparent";

// 1 to 128 characters, each an ASCII letter, a digit or one of "._:-".
bool IsValidRequestId(std::string_view AText);
// 128 random bits as 32 lowercase hexadecimal digits.
std::string NewRequestId();
// AGiven when it is a valid id, else a new one.
std::string RequestIdFor(std::string_view AGiven);

// A version-00 traceparent: "00-" 32 lowercase hex digits, not all zero, "-" 16 lowercase hex
// digits, not all zero, "-" 2 lowercase hex digits.
bool IsValidTraceparent(std::string_view AText);

// Appends to AHeaders what an outbound call made for ARequest passes on: its id (when it has
// one) and its traceparent (when that is valid), unchanged.
void AddTraceHeaders(const THttpRequest& ARequest, THeaderList& AHeaders);

// " [request <id>]", the end of a log line about the request of that id; empty for no id.
std::string RequestTag(std::string_view ARequestId);

}  // namespace vorn::platform
