#pragma once
// Between Beast's messages and the transport-free request and response: a parsed request becomes a
// THttpRequest, a THttpResponse becomes the message (or the head) that goes out, and the
// transport's own answers.

#include "Http.Server.FileBody.h"
#include "Http.Types.h"

#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace vorn::platform {

// Fills method, path, query and headers from the parsed message. Answers why the message cannot
// be served: a target that is not a valid URI reference, or percent-encoded bytes of the path or
// of a query parameter that do not decode to UTF-8 text; empty when it can.
std::string ToRequest(const boost::beast::http::request<boost::beast::http::string_body>& AMessage,
                      THttpRequest& ARequest);

// Why a request's head, read whole, cannot be served: an HTTP/1.1 request without exactly one
// Host; a Transfer-Encoding whose last coding is not chunked (the body's end could not be told, and
// what follows would be read as the next request) answers 400; one with a coding before chunked,
// which nothing here decodes, 501. 0 when it can.
int FramingFault(
    const boost::beast::http::request_parser<boost::beast::http::string_body>& AParser);

// The client waits for "100 Continue" before it sends the body.
bool ExpectsContinue(const boost::beast::http::request<boost::beast::http::string_body>& AHead);

// The id of the request of AHead: its own X-Request-Id when that is a valid one, else a new one.
std::string RequestIdOf(const boost::beast::http::request_header<>& AHead);

template <class TBody>
void SetHead(boost::beast::http::response<TBody>& AMessage, const THttpResponse& AResponse,
             unsigned AVersion) {
  AMessage.version(AVersion);
  AMessage.result(static_cast<unsigned>(AResponse.Status));
  for (const auto& [name, value] : AResponse.Headers) AMessage.set(name, value);
  if (!AResponse.ContentType.empty())
    AMessage.set(boost::beast::http::field::content_type, AResponse.ContentType);
}

// The head of an answer whose body follows in chunks.
boost::beast::http::response<boost::beast::http::empty_body> ToHead(const THttpResponse& AResponse,
                                                                    unsigned AVersion,
                                                                    bool AKeepAlive);

// The answer to a HEAD request: the head a GET gets, the length of its body included, or the
// chunked framing of a streamed one (an HTTP/1.0 client would get the whole body with its length,
// which only producing it tells: none is sent then).
boost::beast::http::response<boost::beast::http::empty_body> ToHeadOnly(
    const THttpResponse& AResponse, unsigned AVersion, bool AKeepAlive);

template <class TBody>
boost::beast::http::response<TBody> ToMessage(THttpResponse& AResponse, unsigned AVersion,
                                              bool AKeepAlive) {
  boost::beast::http::response<TBody> message;
  SetHead(message, AResponse, AVersion);
  if constexpr (std::is_same_v<TBody, TFileBody>)
    message.body() = std::move(AResponse.BodyFile);
  else if (!BodylessStatus(AResponse.Status))
    message.body() = std::move(AResponse.Body);
  message.keep_alive(AKeepAlive);
  // A 1xx, 204 or 304 answer has no body and says no length either.
  if (!BodylessStatus(AResponse.Status)) message.prepare_payload();
  return message;
}

// An answer of the transport itself (limits, malformed requests, a full queue): {"error": AText}
// as JSON, like the application's error answers, with the request's id.
THttpResponse HostError(int AStatus, const std::string& AText, std::string_view ARequestId);
// The transport's answer to the error being handled (a handler or a body that raised), with the
// request's id.
THttpResponse HostError(std::string_view ARequestId);

// A streamed answer for a client that cannot take chunks: the rest of the body produced here;
// when that fails, a plain error answer instead.
void WholeBody(THttpResponse& AResponse, std::string_view ARequestId);

}  // namespace vorn::platform
