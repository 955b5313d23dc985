/*
 * Translates between Beast messages and the plain request and response structs, and builds the
 * transport's own error answers. For input, FramingFault and ExpectsContinue judge a head,
 * RequestIdOf settles its id, and ToRequest copies the parsed message. For output, ToHead and
 * ToHeadOnly add framing to what SetHead wrote, and WholeBody first turns a streamed answer into
 * one held in memory.
 */
#include "Http.Server.Messages.h"

#include "Http.RequestId.h"
#include "Text.h"

#include <spdlog/spdlog.h>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/rfc7230.hpp>
#include <boost/url/parse.hpp>

#include <exception>
#include <iterator>

namespace vorn::platform {

namespace beast = boost::beast;
namespace http = boost::beast::http;

namespace {

std::string VersionText(unsigned AVersion) {
  // Beast holds the version as major * 10 + minor, so 11 becomes "HTTP/1.1".
  return "HTTP/" + std::to_string(AVersion / 10) + "." + std::to_string(AVersion % 10);
}

}  // namespace

std::string ToRequest(const http::request<http::string_body>& AMessage, THttpRequest& ARequest) {
  auto url = boost::urls::parse_uri_reference(AMessage.target());
  if (!url) return "Bad Request";
  ARequest.Method = std::string(AMessage.method_string());
  ARequest.Path = url->path();
  ARequest.RawQuery = std::string(url->encoded_query());
  ARequest.Version = VersionText(AMessage.version());
  for (auto param : url->params())
    ARequest.QueryParams.emplace_back(std::move(param.key), std::move(param.value));
  // Path and QueryParams hold decoded text, and the check needs it in that form: %C3%A9 decodes to
  // one valid character, a lone %FF does not. A refusal leaves ARequest partly filled, since
  // headers and body are copied only after these checks.
  if (!IsValidUtf8(ARequest.Path))
    return "The request path holds percent-encoded bytes that are not UTF-8 text";
  for (const auto& [name, value] : ARequest.QueryParams)
    if (!IsValidUtf8(name) || !IsValidUtf8(value))
      return "The query parameter \"" + (IsValidUtf8(name) ? name : std::string("?")) +
             "\" holds percent-encoded bytes that are not UTF-8 text";
  for (const auto& field : AMessage)
    ARequest.Headers.emplace_back(std::string(field.name_string()),
                                  std::string(Trim(field.value())));
  ARequest.Body = AMessage.body();
  return {};
}

int FramingFault(const http::request_parser<http::string_body>& AParser) {
  const auto& head = AParser.get();
  if (head.version() >= 11 && head.count(http::field::host) != 1) return 400;
  if (head.count(http::field::transfer_encoding) == 0) return 0;
  if (!AParser.chunked()) return 400;
  // The header may be repeated, so the codings of all its lines are added up: "gzip, chunked"
  // counts 2 on one line or split over two, and answers 501, while "chunked" alone counts 1.
  const auto fields = head.equal_range(http::field::transfer_encoding);
  std::ptrdiff_t codings = 0;
  for (auto field = fields.first; field != fields.second; ++field) {
    const http::token_list list(field->value());
    codings += std::distance(list.begin(), list.end());
  }
  return codings > 1 ? 501 : 0;
}

bool ExpectsContinue(const http::request<http::string_body>& AHead) {
  return AHead.version() >= 11 && beast::iequals(AHead[http::field::expect], "100-continue");
}

http::response<http::empty_body> ToHead(const THttpResponse& AResponse, unsigned AVersion,
                                        bool AKeepAlive) {
  http::response<http::empty_body> message;
  SetHead(message, AResponse, AVersion);
  message.keep_alive(AKeepAlive);
  // Set whatever AVersion is, so the caller must keep HTTP/1.0 clients, which know no chunks, away
  // from here; WholeBody serves them.
  message.chunked(true);
  return message;
}

http::response<http::empty_body> ToHeadOnly(const THttpResponse& AResponse, unsigned AVersion,
                                            bool AKeepAlive) {
  http::response<http::empty_body> message;
  SetHead(message, AResponse, AVersion);
  message.keep_alive(AKeepAlive);
  if (BodylessStatus(AResponse.Status)) return message;
  // The length is stated although this message carries no body, so prepare_payload, which would
  // derive it from the empty body, must not be called here.
  if (!AResponse.BodyStream)
    message.content_length(AResponse.ContentLength());
  else if (AVersion >= 11)
    message.chunked(true);
  return message;
}

THttpResponse HostError(int AStatus, const std::string& AText, std::string_view ARequestId) {
  THttpResponse response;
  AnswerError(response, EHttpError(AStatus, AText), TErrorStage::Transport);
  response.SetHeader(kRequestIdHeader, ARequestId);
  return response;
}

THttpResponse HostError(std::string_view ARequestId) {
  THttpResponse response;
  // current_exception is null outside a handler, so this overload must be called from within a
  // catch block, as WholeBody does.
  AnswerError(response, std::current_exception(), TErrorStage::Transport);
  response.SetHeader(kRequestIdHeader, ARequestId);
  return response;
}

std::string RequestIdOf(const http::request_header<>& AHead) {
  const auto given = AHead[beast::string_view(kRequestIdHeader.data(), kRequestIdHeader.size())];
  return RequestIdFor(Trim(std::string_view(given.data(), given.size())));
}

void WholeBody(THttpResponse& AResponse, std::string_view ARequestId) {
  try {
    while (AResponse.BodyStream->Fill(AResponse.Body)) {
    }
    AResponse.BodyStream->Sent(AResponse.Body.size());
    // Without its stream the answer counts as one held in memory, and ToHeadOnly, for one, would
    // state a length for it.
    AResponse.BodyStream.reset();
  } catch (const std::exception& e) {
    spdlog::error("HTTP server: a streamed answer broke off: {}{}", e.what(),
                  RequestTag(ARequestId));
    // Replaces the whole response, so the part of the body gathered so far and the headers set for
    // it are gone.
    AResponse = HostError(ARequestId);
  }
}

}  // namespace vorn::platform
