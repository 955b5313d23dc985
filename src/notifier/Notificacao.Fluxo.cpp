/*
 * Turns each of three workflow operations into one HTTP call and its answer into a plain value or
 * an error. The token Login returns goes unchanged into the Authorization header of
 * ConsultarProcesso and CriarTramite, and the id found by ConsultarProcesso forms the address
 * CriarTramite posts to. All three go through Call, which turns an exception from the client into
 * ECallFailed, so each can put its own words in front. Answers that are refused have the key or
 * token masked before their body enters a message. Nothing is kept between calls.
 */
#include "Notificacao.Fluxo.h"

#include "Http.Client.h"
#include "Http.RequestId.h"
#include "Json.Text.h"
#include "Notificacao.Tramite.h"
#include "Text.h"

#include <boost/json/parse.hpp>

#include <cstdio>
#include <initializer_list>

namespace vorn {
namespace {

constexpr const char* kCrLf = "\r\n";

// A failed call (no answer, or a status outside 200-299) is reported under the caller's words.
struct ECallFailed : platform::EHttpError {
  // A type of its own lets the three callers catch a failure of the call itself apart from errors
  // raised while the answer is being read.
  explicit ECallFailed(const std::string& AMessage)
      : platform::EHttpError(platform::TErrorKind::Upstream, AMessage) {}
};

// No request is behind the notifier's calls: each carries an id of its own.
platform::THttpClientResponse Call(const char* AMethod, std::string AUrl,
                                   platform::THeaderList AHeaders, const THttpLimits& ALimits,
                                   std::string ABody = "") {
  platform::THttpClientRequest request;
  request.Method = AMethod;
  request.Url = std::move(AUrl);
  request.Headers = std::move(AHeaders);
  // Added after the caller's headers have been moved in; the other way round, the move would
  // overwrite it.
  request.Headers.emplace_back(std::string(platform::kRequestIdHeader), platform::NewRequestId());
  request.Body = std::move(ABody);
  request.ConnectTimeoutMs = ALimits.ConnectTimeoutMs;
  request.TimeoutMs = ALimits.TimeoutMs;
  try {
    return platform::THttpClient::Send(request);
  } catch (const std::exception& e) {
    // Exceptions of other types are narrowed to ECallFailed here, because the callers' handlers
    // around Call catch nothing else.
    throw ECallFailed(e.what());
  }
}

boost::json::value JsonAnswer(const std::string& ABody) {
  const std::string_view text = platform::Trim(ABody);
  boost::system::error_code ec;
  boost::json::value value;
  // Only an object or an array is parsed. For an empty body, or a bare "true" or "12", the value
  // stays null, and the null test below rejects it just like a syntax error reported through ec.
  if (text.starts_with('{') || text.starts_with('[')) value = boost::json::parse(text, ec);
  if (value.is_null() || ec)
    throw platform::EHttpError::Upstream("The return content is not a valid JSON value.");
  return value;
}

// AText with every secret it holds masked.
std::string Masked(std::string AText, std::initializer_list<std::string_view> ASecrets) {
  for (const auto secret : ASecrets) ReplaceAll(AText, secret, "***");
  return AText;
}

// The token a "bearer <token>" authorization carries.
std::string_view TokenOf(std::string_view AAuthorization) {
  // The 7 is the length of "bearer ": "bearer abc" gives "abc". Masking the bare token also covers
  // an answer that repeats it without the word in front.
  return platform::StartsWithText(AAuthorization, "bearer ") ? AAuthorization.substr(7)
                                                             : AAuthorization;
}

// The "access" member of a login answer that is not taken as one, so it can be masked.
std::string AccessIn(const std::string& ABody) {
  // With an error code the parse reports bad JSON instead of raising, so a body that is not JSON
  // gives "" and the login error being built still gets out.
  boost::system::error_code ec;
  const auto value = boost::json::parse(ABody, ec);
  const auto* access =
      !ec && value.is_object() ? value.get_object().if_contains("access") : nullptr;
  return access ? platform::JsonText(*access) : std::string();
}

// The reference points into AAnswer, so it is valid only as long as that value lives. A member
// that is present but null counts as found.
const boost::json::value& Member(const boost::json::value& AAnswer, std::string_view AName) {
  const auto* found = AAnswer.is_object() ? AAnswer.get_object().if_contains(AName) : nullptr;
  if (!found) throw platform::EHttpError::Upstream("Value '" + std::string(AName) + "' not found");
  return *found;
}

// Accepts 12 but refuses "12" and 12.0: text and floating-point numbers are not converted.
std::int64_t WholeMember(const boost::json::value& AAnswer, std::string_view AName) {
  const auto& value = Member(AAnswer, AName);
  if (value.is_int64()) return value.get_int64();
  if (value.is_uint64()) return static_cast<std::int64_t>(value.get_uint64());
  throw platform::EHttpError::Upstream("Value '" + std::string(AName) + "' is not a whole number");
}

// The percent sign is not in the list, so a number that already holds "%2F" goes out as "%252F".
// "?" and "#" are escaped too; left alone, they would end the path.
bool KeptInPath(unsigned char AChar) {
  return (AChar >= 'a' && AChar <= 'z') || (AChar >= 'A' && AChar <= 'Z') ||
         (AChar >= '0' && AChar <= '9') ||
         std::string_view("-._~!$&'()*+,;=:@/").find(AChar) != std::string_view::npos;
}

std::string PathEncode(std::string_view AText) {
  std::string out;
  for (const char c : AText) {
    if (KeptInPath(static_cast<unsigned char>(c))) {
      out += c;
    } else {
      char escaped[4];
      // Four characters hold "%", two hex digits and the terminator. The cast to unsigned char
      // keeps a byte above 127 at two digits: "Ç" in UTF-8, bytes C3 87, becomes "%C3%87".
      std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
      out += escaped;
    }
  }
  return out;
}

}  // namespace

std::string ProcessoUrl(const std::string& AFluxoUrl, std::int64_t AIdTipoFluxo,
                        const std::string& AProcesso) {
  // No slash is put between the base and the rest, so AFluxoUrl must end in one. Type 5 and
  // process "12/2024" give "tipos/fluxos/5/fluxos/12/2024" after it.
  return AFluxoUrl + "tipos/fluxos/" + std::to_string(AIdTipoFluxo) + "/fluxos/" +
         PathEncode(AProcesso);
}

std::string TramiteUrl(const std::string& AFluxoUrl, std::int64_t AIdFluxo) {
  return AFluxoUrl + "inbox/fluxos/" + std::to_string(AIdFluxo) +
         "/tramites?seguir_ordem_assinatura=N";
}

std::string Login(const std::string& AAuthUrl, const std::string& AChave,
                  const THttpLimits& ALimits) {
  platform::THttpClientResponse answer;
  try {
    answer =
        Call("GET", AAuthUrl + "login", {{"Authorization", AChave}, {"x-system", "ZUZ"}}, ALimits);
  } catch (const ECallFailed& e) {
    throw ELoginFailed(std::string("Não foi possível gerar o token do usuário.") + kCrLf +
                       "O seguinte erro ocorreu: " + e.what() + kCrLf +
                       "URL de acesso: " + AAuthUrl);
  }
  // Only 200 will do, since the token is read from the body; a 204 fails here too. The body is
  // masked for both the key sent and a token it may hold.
  if (answer.Status != 200)
    throw ELoginFailed("Não foi possível gerar o token do usuário. Resposta do servidor: " +
                       Masked(answer.Body, {AChave, AccessIn(answer.Body)}));
  try {
    return "bearer " + platform::JsonText(Member(JsonAnswer(answer.Body), "access"));
  } catch (const std::exception& e) {
    // A malformed answer must also surface as ELoginFailed: FinishPreviousYear lets that type
    // through and keeps the old year for the next cycle, while it logs other errors and leaves
    // that year behind.
    throw ELoginFailed(e.what());
  }
}

TProcessoFluxo ConsultarProcesso(const std::string& AFluxoUrl, const std::string& AToken,
                                 std::int64_t AIdTipoFluxo, const std::string& AProcesso,
                                 const THttpLimits& ALimits) {
  platform::THttpClientResponse answer;
  try {
    answer = Call("GET", ProcessoUrl(AFluxoUrl, AIdTipoFluxo, AProcesso),
                  {{"Authorization", AToken}}, ALimits);
  } catch (const ECallFailed& e) {
    throw platform::EHttpError::Upstream(
        std::string("Não foi possível verificar o id do fluxo. O seguinte erro ocorreu: ") +
        e.what());
  }
  if (answer.Status != 200)
    throw platform::EHttpError::Upstream(
        "Não foi possível pegar o id do processo número " + AProcesso +
        ". Resposta do servidor: " + Masked(answer.Body, {TokenOf(AToken)}));
  const auto json = JsonAnswer(answer.Body);
  TProcessoFluxo processo;
  // A missing "arquivado_fxo" raises instead of passing for an open process. For an archived one
  // Id stays 0, so the caller must test Arquivado before using it.
  processo.Arquivado = platform::JsonText(Member(json, "arquivado_fxo")) == "S";
  if (!processo.Arquivado) processo.Id = WholeMember(json, "id_fxo");
  return processo;
}

void CriarTramite(const std::string& AFluxoUrl, const std::string& AToken, std::int64_t AIdFluxo,
                  const std::string& AProcesso, std::string_view ATexto,
                  const THttpLimits& ALimits) {
  platform::THttpClientResponse answer;
  try {
    answer = Call("POST", TramiteUrl(AFluxoUrl, AIdFluxo), {{"Authorization", AToken}}, ALimits,
                  TramiteBody(ATexto));
  } catch (const ECallFailed& e) {
    throw platform::EHttpError::Upstream(
        std::string("Não foi possível criar o trâmite de arquivamento. O seguinte erro ocorreu: ") +
        e.what());
  }
  // The body of an accepted answer is not read, so 201 and the empty 204 serve as well as 200. By
  // this time the payment is already claimed, so an error here gets logged and counted but not
  // retried.
  if (answer.Status != 200 && answer.Status != 201 && answer.Status != 204)
    throw platform::EHttpError::Upstream("Não foi possível criar o trâmite do processo número " +
                                         AProcesso + ". Resposta do servidor " +
                                         Masked(answer.Body, {TokenOf(AToken)}));
}

}  // namespace vorn
