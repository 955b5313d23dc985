#pragma once
// The notifier's calls to the authentication service (login) and to the document-workflow
// service (process lookup, step filing). A call fails when no answer arrives or its status lies
// outside 200-299; each failure becomes an error whose message says which call failed and why.
// The login key and the tokens never appear in those messages, not even where a server's answer
// repeats them.

#include "Http.Error.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vorn {

struct THttpLimits {
  long ConnectTimeoutMs = 10'000;
  long TimeoutMs = 30'000;  // the whole call
};

struct TProcessoFluxo {
  bool Arquivado = false;  // "arquivado_fxo" = "S": nothing is filed
  std::int64_t Id = 0;     // "id_fxo", read only when not archived
};

// The login did not give a token: nothing can be reported until it does.
struct ELoginFailed : platform::EHttpError {
  explicit ELoginFailed(const std::string& AMessage)
      : platform::EHttpError(platform::TErrorKind::Upstream, AMessage) {}
};

// GET AAuthUrl + "login" presenting the login key; returns "bearer " + the "access" member.
// Every failure is an ELoginFailed.
std::string Login(const std::string& AAuthUrl, const std::string& AChave,
                  const THttpLimits& ALimits);

// GET AFluxoUrl + "tipos/fluxos/<type>/fluxos/<process>".
TProcessoFluxo ConsultarProcesso(const std::string& AFluxoUrl, const std::string& AToken,
                                 std::int64_t AIdTipoFluxo, const std::string& AProcesso,
                                 const THttpLimits& ALimits);

// POST AFluxoUrl + "inbox/fluxos/<id>/tramites?seguir_ordem_assinatura=N" with the step text.
void CriarTramite(const std::string& AFluxoUrl, const std::string& AToken, std::int64_t AIdFluxo,
                  const std::string& AProcesso, std::string_view ATexto,
                  const THttpLimits& ALimits);

// The addresses of the two workflow calls. The process number goes in as stored: its "/" stay
// path separators, any character a path cannot hold is percent-encoded.
std::string ProcessoUrl(const std::string& AFluxoUrl, std::int64_t AIdTipoFluxo,
                        const std::string& AProcesso);
std::string TramiteUrl(const std::string& AFluxoUrl, std::int64_t AIdFluxo);

}  // namespace vorn
