// The notifier's calls to the authentication and workflow services against their stand-ins: what
// goes on the wire, what is read from the answers, and the message of every kind of failure.

#include "AuthStandIn.h"
#include "Notificacao.Fluxo.h"
#include "WorkflowStandIn.h"

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>

#include <functional>
#include <stdexcept>

namespace vorn::test {
namespace {

constexpr THttpLimits kLimits{2'000, 5'000};

// Gives the text of the exception thrown, or "no error" when the call returns, so one table can
// hold accepted and refused answers side by side.
std::string ErrorOf(const std::function<void()>& ACall) {
  try {
    ACall();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no error";
}

TStandInAnswer Answer(int AStatus, std::string ABody,
                      std::string AContentType = "application/json") {
  TStandInAnswer answer;
  answer.Status = AStatus;
  answer.Body = std::move(ABody);
  answer.ContentType = std::move(AContentType);
  return answer;
}

// Workflow and FluxoUrl are initialised from Server, so it has to stay declared first. Members are
// destroyed in reverse order, which also keeps it alive until both are gone.
class NotificacaoFluxo : public ::testing::Test {
 protected:
  TAuthStandIn Server;
  TWorkflowStandIn Workflow{Server};
  std::string FluxoUrl = Server.BaseUrl() + "api/fluxo/";
};

TEST(NotificacaoUrls, ProcessNumberGoesInAsStoredWithItsSlashesKept) {
  EXPECT_EQ(ProcessoUrl("http://h/api/fluxo/", 9, "0012/2024"),
            "http://h/api/fluxo/tipos/fluxos/9/fluxos/0012/2024");
  // Apart from the slash, characters with a meaning in a URL are escaped, and other letters go
  // byte by byte in UTF-8: the blank becomes %20, % becomes %25, and ç, which is two bytes,
  // becomes %C3%A7.
  EXPECT_EQ(ProcessoUrl("http://h/api/fluxo/", 9, "12 A%?#ção"),
            "http://h/api/fluxo/tipos/fluxos/9/fluxos/12%20A%25%3F%23%C3%A7%C3%A3o");
  EXPECT_EQ(TramiteUrl("http://h/api/fluxo/", 77),
            "http://h/api/fluxo/inbox/fluxos/77/tramites?seguir_ordem_assinatura=N");
}

TEST_F(NotificacaoFluxo, LoginPresentsTheKeyAndReturnsTheBearerToken) {
  Server.SetLogin("chave-123", "tok-9");
  // The key is sent bare, but the result already includes the word bearer, so it can go unchanged
  // into the Authorization header of the other calls.
  EXPECT_EQ(Login(Server.AuthUrl(), "chave-123", kLimits), "bearer tok-9");
  const auto sent = Server.Requests("/api/auth/login");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Method, "GET");
  EXPECT_EQ(sent[0].Header("Authorization"), "chave-123");
  EXPECT_EQ(sent[0].Header("x-system"), "ZUZ");
  EXPECT_EQ(sent[0].Header("Content-Type"), "application/json");
}

TEST_F(NotificacaoFluxo, LoginFailuresSayWhy) {
  const std::string login = "Não foi possível gerar o token do usuário.";
  // Refused key: the status line, then the address asked.
  Server.SetLogin("certa", "tok");
  EXPECT_EQ(ErrorOf([&] { Login(Server.AuthUrl(), "errada", kLimits); }),
            login + "\r\nO seguinte erro ocorreu: HTTP/1.1 401 Unauthorized\r\nURL de acesso: " +
                Server.AuthUrl());

  // Answers of a service at another address, where the stand-in's login takes no part.
  const std::string other = Server.BaseUrl() + "outro/";
  // A 203 is refused although it is a success code, and its body is quoted with the JSON values
  // masked. A 200 must hold an object with access at its top level: the same object wrapped in an
  // array counts as not found.
  struct TCase {
    TStandInAnswer Answer;
    std::string Error;
  } cases[] = {
      {Answer(203, "quase"), login + " Resposta do servidor: quase"},
      // Neither the key nor a token the answer carries goes into the message.
      {Answer(203, R"({"access": "tok-x", "eco": "chave"})"),
       login + R"( Resposta do servidor: {"access": "***", "eco": "***"})"},
      {Answer(200, "token puro", "text/plain"), "The return content is not a valid JSON value."},
      {Answer(200, "{quebrado"), "The return content is not a valid JSON value."},
      {Answer(200, R"({"refresh": "x"})"), "Value 'access' not found"},
      {Answer(200, R"([{"access": "x"}])"), "Value 'access' not found"},
  };
  for (const auto& c : cases) {
    // The handler refers to the case of this turn. The path is routed anew before each call, so no
    // answer of an earlier case is reused.
    Server.Route("/outro/login", [&](const TStandInRequest&) { return c.Answer; });
    EXPECT_EQ(ErrorOf([&] { Login(other, "chave", kLimits); }), c.Error) << c.Answer.Body;
  }

  Server.Down();
  const std::string down = ErrorOf([&] { Login(Server.AuthUrl(), "certa", kLimits); });
  // The reason for the failed connection, in the middle of the message, is left open; only the
  // fixed head and the address at the end are compared.
  EXPECT_TRUE(down.starts_with(login + "\r\nO seguinte erro ocorreu: ")) << down;
  EXPECT_TRUE(down.ends_with("\r\nURL de acesso: " + Server.AuthUrl())) << down;
}

TEST_F(NotificacaoFluxo, ProcessLookupReadsArchivedFlagAndId) {
  Workflow.AddProcess(9, "0012/2024", 77);
  Workflow.AddProcess(9, "0013/2024", 78, true);
  const auto open = ConsultarProcesso(FluxoUrl, "bearer t", 9, "0012/2024", kLimits);
  EXPECT_FALSE(open.Arquivado);
  EXPECT_EQ(open.Id, 77);
  // The archived state is carried in the result and raises no error; it is the notifier that
  // decides to file nothing.
  EXPECT_TRUE(ConsultarProcesso(FluxoUrl, "bearer t", 9, "0013/2024", kLimits).Arquivado);
  const auto sent = Workflow.Lookups();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].Method, "GET");
  EXPECT_EQ(sent[0].Path, "/api/fluxo/tipos/fluxos/9/fluxos/0012/2024");
  EXPECT_EQ(sent[0].Header("Authorization"), "bearer t");
  // No request is behind them: each call has an id of its own.
  EXPECT_EQ(sent[0].Header("X-Request-Id").size(), 32u);
  EXPECT_EQ(sent[1].Header("X-Request-Id").size(), 32u);
  EXPECT_NE(sent[0].Header("X-Request-Id"), sent[1].Header("X-Request-Id"));
}

TEST_F(NotificacaoFluxo, ProcessLookupFailuresSayWhy) {
  // An error status gives the status line, while an unaccepted success code gives the process
  // number and the body. In a 200 each missing field is named: {"id_fxo": 1} fails on
  // arquivado_fxo.
  struct TCase {
    TStandInAnswer Answer;
    std::string Error;
  } cases[] = {
      {Answer(404, "sem processo"),
       "Não foi possível verificar o id do fluxo. O seguinte erro ocorreu: HTTP/1.1 404 Not Found"},
      {Answer(203, "parcial"),
       "Não foi possível pegar o id do processo número 55. Resposta do servidor: parcial"},
      {Answer(200, R"({"id_fxo": 1})"), "Value 'arquivado_fxo' not found"},
      {Answer(200, R"({"arquivado_fxo": "N"})"), "Value 'id_fxo' not found"},
      {Answer(200, "ok", "text/plain"), "The return content is not a valid JSON value."},
  };
  for (const auto& c : cases) {
    // Replaces the answer for the same process number in each turn, so all the cases go through
    // one path.
    Workflow.AnswerLookup(9, "55", c.Answer);
    EXPECT_EQ(ErrorOf([&] { ConsultarProcesso(FluxoUrl, "bearer t", 9, "55", kLimits); }), c.Error);
  }
}

TEST_F(NotificacaoFluxo, StepFilingPostsTheTextToTheProcess) {
  Workflow.AddProcess(9, "55", 77);
  CriarTramite(FluxoUrl, "bearer t", 77, "55", "Empenho 1 <br><br/> Pago", kLimits);
  const auto sent = Workflow.Filings();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Method, "POST");
  EXPECT_EQ(sent[0].Target, "/api/fluxo/inbox/fluxos/77/tramites?seguir_ordem_assinatura=N");
  EXPECT_EQ(sent[0].Header("Authorization"), "bearer t");
  EXPECT_EQ(sent[0].Header("Content-Type"), "application/json");
  // Both sides are parsed first, so blanks and the order of keys do not matter here.
  EXPECT_EQ(boost::json::parse(sent[0].Body),
            boost::json::parse(
                R"({"tipo_ftr": 5, "id_dst_ftr": 0, "texto_ftr": "Empenho 1 <br><br/> Pago"})"));
}

TEST_F(NotificacaoFluxo, StepFilingAcceptsOnly200201And204) {
  // Being in the 2xx range is not enough: 202 means accepted but not yet done, and it raises with
  // the body quoted, whereas 500 raises with the status line.
  struct TCase {
    int Status;
    std::string Error;
  } cases[] = {
      {200, "no error"},
      {201, "no error"},
      {204, "no error"},
      {202, "Não foi possível criar o trâmite do processo número 55. Resposta do servidor fila"},
      {500,
       "Não foi possível criar o trâmite de arquivamento. O seguinte erro ocorreu: "
       "HTTP/1.1 500 Internal Server Error"},
  };
  for (const auto& c : cases) {
    // A 204 has no body in HTTP, so that case sends an empty one; it also shows that success does
    // not depend on reading an answer.
    Workflow.AnswerFiling(77, Answer(c.Status, c.Status == 204 ? "" : "fila", "text/plain"));
    EXPECT_EQ(ErrorOf([&] { CriarTramite(FluxoUrl, "bearer t", 77, "55", "x", kLimits); }), c.Error)
        << c.Status;
  }
}

TEST_F(NotificacaoFluxo, ASlowServiceFailsTheCallAtTheTimeOut) {
  TStandInAnswer slow = Answer(200, R"({"arquivado_fxo": "S"})");
  // The answer comes after 5,000 ms while the call below allows 100 as its second limit, so the
  // error has to come from giving up on the wait.
  slow.DelayMs = 5'000;
  Workflow.AnswerLookup(9, "55", slow);
  const std::string error = ErrorOf([&] {
    ConsultarProcesso(FluxoUrl, "bearer t", 9, "55", THttpLimits{1'000, 100});
  });
  EXPECT_TRUE(
      error.starts_with("Não foi possível verificar o id do fluxo. O seguinte erro ocorreu: "))
      << error;
}

}  // namespace
}  // namespace vorn::test
