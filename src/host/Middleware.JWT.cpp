#include "Middleware.JWT.h"

#include "Http.RequestId.h"
#include "Text.h"
#include "Token.Cookie.h"

#include <spdlog/spdlog.h>
#include <boost/beast/core/detail/base64.hpp>
#include <boost/json/parse.hpp>

#include <optional>
#include <utility>

namespace vorn {
namespace {

using platform::THttpRequest;
using platform::THttpResponse;
using platform::Trim;

std::string WithTrailingSlash(std::string_view AText) {
  std::string out(AText);
  if (out.empty() || out.back() != '/') out += '/';
  return out;
}

// A public path made into a pattern: literal pieces and wildcards that match any run of
// characters other than "/".
class TPathPattern {
 public:
  explicit TPathPattern(std::string_view APublicPath) {
    FPieces.push_back({std::string(APublicPath), false});
    size_t start = 0;
    while (start <= APublicPath.size()) {
      size_t end = APublicPath.find('/', start);
      if (end == std::string_view::npos) end = APublicPath.size();
      std::string_view segment = APublicPath.substr(start, end - start);
      if (segment.starts_with(':')) ReplaceFirst(segment);
      start = end + 1;
    }
    TrimEnds();
    if (FPieces.back().Wildcard || !FPieces.back().Text.ends_with('/'))
      FPieces.push_back({"/", false});
  }

  bool Matches(std::string_view APath) const { return Match(0, APath); }

 private:
  struct TPiece {
    std::string Text;
    bool Wildcard;
  };
  std::vector<TPiece> FPieces;

  // Only the first occurrence of a parameter segment's text turns into a wildcard.
  void ReplaceFirst(std::string_view ASegment) {
    for (size_t i = 0; i < FPieces.size(); ++i) {
      if (FPieces[i].Wildcard) continue;
      size_t at = FPieces[i].Text.find(ASegment);
      if (at == std::string::npos) continue;
      std::string before = FPieces[i].Text.substr(0, at);
      std::string after = FPieces[i].Text.substr(at + ASegment.size());
      FPieces[i].Text = std::move(before);
      FPieces.insert(FPieces.begin() + i + 1, {TPiece{"", true}, TPiece{std::move(after), false}});
      return;
    }
  }

  void TrimEnds() {
    if (!FPieces.front().Wildcard)
      FPieces.front().Text.erase(0, FPieces.front().Text.find_first_not_of(" \t\r\n"));
    if (!FPieces.back().Wildcard) {
      std::string& last = FPieces.back().Text;
      size_t end = last.find_last_not_of(" \t\r\n");
      last.resize(end == std::string::npos ? 0 : end + 1);
    }
  }

  bool Match(size_t APiece, std::string_view ARest) const {
    if (APiece == FPieces.size()) return ARest.empty();
    const TPiece& piece = FPieces[APiece];
    if (!piece.Wildcard)
      return ARest.starts_with(piece.Text) && Match(APiece + 1, ARest.substr(piece.Text.size()));
    for (size_t n = 0;; ++n) {
      if (Match(APiece + 1, ARest.substr(n))) return true;
      if (n == ARest.size() || ARest[n] == '/') return false;
    }
  }
};

struct TJWTSettings {
  std::string Address;
  std::vector<std::string> PublicPaths;
  int SystemId = 0;
};

// A refusal: {"error": AMessage} with AStatus, as the exception middleware answers an error. The
// middleware then returns without calling next.
void Refuse(THttpResponse& AResponse, int AStatus, const std::string& AMessage) {
  platform::AnswerError(AResponse, platform::EHttpError(AStatus, AMessage),
                        platform::TErrorStage::Middleware);
}

// The Authorization header trimmed, else the text built from the "_token" cookie; empty when the
// request has neither. Answers 400 "Invalid Token" and gives nullopt when the cookie's JSON object
// lacks the key the path wants and the path is not public.
std::optional<std::string> AuthorizationOf(const THttpRequest& ARequest, std::string_view APath,
                                           bool APublic, THttpResponse& AResponse) {
  std::string header(Trim(ARequest.Header("Authorization")));
  if (!header.empty()) return header;
  const std::optional<TTokenCookie> cookie = ReadTokenCookie(ARequest);
  if (!cookie) return std::string();
  if (!cookie->Object) return "bearer " + cookie->Text;
  const char* key = APath.find("refresh") != std::string_view::npos ? "refresh_key" : "access_key";
  const std::optional<std::string> token = cookie->Key(key);
  if (!token && !APublic) {
    Refuse(AResponse, 400, "Invalid Token");
    return std::nullopt;
  }
  return "bearer " + token.value_or("");
}

// Has the authentication service confirm the token: true on 204; otherwise answers the request
// and gives false. The call carries the request's id and trace context. When no answer arrives,
// the client's message names the service's host and port: that goes to the log only.
bool Confirm(const TJWTSettings& ASettings, const THttpRequest& ARequest, THttpResponse& AResponse,
             const std::string& AAuthorization, const TTokenConfirmation& AConfirmation) {
  platform::THttpClientRequest call;
  call.Url = ASettings.Address +
             "authorize?validar-chave=" + (ARequest.Method == "GET" ? "N" : "S") +
             "&id-system=" + std::to_string(ASettings.SystemId);
  call.Headers = {{"Authorization", AAuthorization}};
  platform::AddTraceHeaders(ARequest, call.Headers);
  platform::THttpClientResponse answer;
  try {
    answer = AConfirmation(call);
  } catch (const platform::EHttpClientError& e) {
    if (e.Status == 0)
      spdlog::error("Token confirmation at {} failed: {}{}", call.Url, e.what(),
                    platform::RequestTag(ARequest.RequestId));
    Refuse(AResponse, 500, e.Status != 0 ? e.what() : "Authentication service unavailable");
    return false;
  }
  if (answer.Status == 204) return true;
  AResponse.Status = answer.Status;
  AResponse.Send(std::move(answer.Body));
  AResponse.ContentType = std::move(answer.ContentType);
  return false;
}

// The decoded text of the token's middle part: the authorization text less its first six
// characters ("bearer"), split on "."; nullopt unless it has exactly three parts.
std::optional<std::string> PayloadText(std::string_view AAuthorization) {
  std::string_view token = AAuthorization.size() > 6 ? AAuthorization.substr(6) : "";
  size_t firstDot = token.find('.');
  if (firstDot == std::string_view::npos) return std::nullopt;
  size_t secondDot = token.find('.', firstDot + 1);
  if (secondDot == std::string_view::npos ||
      token.find('.', secondDot + 1) != std::string_view::npos)
    return std::nullopt;

  std::string part(token.substr(firstDot + 1, secondDot - firstDot - 1));
  for (char& c : part) c = c == '-' ? '+' : c == '_' ? '/' : c;
  // decoded_size assumes padding; an unpadded tail decodes to up to two more bytes.
  std::string text(boost::beast::detail::base64::decoded_size(part.size()) + 2, '\0');
  auto [written, read] =
      boost::beast::detail::base64::decode(text.data(), part.data(), part.size());
  (void)read;
  text.resize(written);
  return text;
}

// Drops the request's payload when the rest of the chain returns or raises.
struct TSessionScope {
  THttpRequest& Request;
  ~TSessionScope() { Request.Session.reset(); }
};

void Handle(const TJWTSettings& ASettings, THttpRequest& ARequest, THttpResponse& AResponse,
            const platform::TNext& ANext, const TTokenConfirmation& AConfirmation) {
  const std::string path = ARequest.Path.empty() ? "/" : ARequest.Path;
  const bool isPublic = jwt::IsPublicPath(path, ASettings.PublicPaths);
  const std::optional<std::string> authorization =
      AuthorizationOf(ARequest, path, isPublic, AResponse);
  if (!authorization) return;

  if (!isPublic) {
    if (Trim(*authorization).empty()) return Refuse(AResponse, 401, "Token not found");
    // A control character (CR, LF, NUL, ...) never belongs in a token, and in the Authorization
    // header of the confirmation call it would add header lines or a second request.
    if (platform::HasAsciiControl(*authorization)) return Refuse(AResponse, 400, "Invalid Token");
    if (!Confirm(ASettings, ARequest, AResponse, *authorization, AConfirmation)) return;
  }

  TSessionScope scope{ARequest};
  if (!authorization->empty()) ARequest.Session = jwt::DecodePayload(*authorization);
  ANext();
}

}  // namespace

namespace jwt {

bool IsPublicPath(std::string_view APath, const std::vector<std::string>& APublicPaths) {
  const std::string path = WithTrailingSlash(Trim(APath));
  for (const auto& publicPath : APublicPaths)
    if (TPathPattern(publicPath).Matches(path)) return true;
  return false;
}

std::shared_ptr<const boost::json::object> DecodePayload(std::string_view AAuthorization) {
  const std::optional<std::string> text = PayloadText(AAuthorization);
  if (!text) return nullptr;
  boost::system::error_code ec;
  boost::json::value payload = boost::json::parse(*text, ec);
  if (ec) return nullptr;
  if (!payload.is_object())
    throw platform::EHttpError::Internal("The token payload is not a JSON object");
  return std::make_shared<const boost::json::object>(std::move(payload.get_object()));
}

std::optional<std::chrono::system_clock::time_point> Expiry(std::string_view AAuthorization) {
  using std::chrono::system_clock;
  const std::optional<std::string> text = PayloadText(AAuthorization);
  if (!text) return std::nullopt;
  boost::system::error_code ec;
  const boost::json::value payload = boost::json::parse(*text, ec);
  const boost::json::value* exp =
      ec || !payload.is_object() ? nullptr : payload.get_object().if_contains("exp");
  if (!exp) return std::nullopt;
  if (!exp->is_number()) return system_clock::time_point::min();
  const double seconds = exp->to_number<double>();
  // Half the clock's range, beyond which its count would overflow; any window ends long before.
  const double farFuture =
      std::chrono::duration<double>(system_clock::time_point::max().time_since_epoch()).count() / 2;
  if (seconds > farFuture) return std::nullopt;
  if (!(seconds > 0)) return system_clock::time_point::min();
  return system_clock::time_point(
      std::chrono::duration_cast<system_clock::duration>(std::chrono::duration<double>(seconds)));
}

}  // namespace jwt

platform::TMiddleware JWT(const std::string& AAddress, const std::vector<std::string>& APublicPaths,
                          int ASystemId, TTokenConfirmation AConfirmation) {
  // Written here once; every request of the middleware only reads it.
  auto settings =
      std::make_shared<const TJWTSettings>(TJWTSettings{AAddress, APublicPaths, ASystemId});
  return [settings, confirmation = std::move(AConfirmation)](
             THttpRequest& ARequest, THttpResponse& AResponse, const platform::TNext& ANext) {
    Handle(*settings, ARequest, AResponse, ANext, confirmation);
  };
}

}  // namespace vorn
