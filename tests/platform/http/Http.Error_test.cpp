/*
 * Runs AnswerError on raised errors and checks the status, content type and body it leaves in the
 * response. Errors are captured once as exception pointers and reused over a table of rows, each
 * naming the stage that handles the error. The stage decides how much of the error shows: JSON
 * with its message in the middleware, a fixed text or nothing at the route, an escaped HTML page
 * at the host, and a fixed JSON text at the transport.
 */
#include "Http.Error.h"
#include "Http.Types.h"

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <stdexcept>

namespace vorn::test {
namespace {

using namespace vorn::platform;

// Captures what AThrow raises as an exception pointer, which keeps the exception alive after the
// catch block so that several rows can share it. Returns null when nothing was thrown.
std::exception_ptr Raised(const std::function<void()>& AThrow) {
  try {
    AThrow();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

TEST(ErrorAnswer, EachStageAnswersEachKindInItsForm) {
  const auto badRequest = Raised([] { throw EHttpError::BadRequest("pedido <ruim>"); });
  const auto notFound = Raised([] { throw EHttpError::NotFound("Registro não encontrado!"); });
  const auto upstream = Raised([] { throw EHttpError::Upstream("banco fora"); });
  const auto internal = Raised([] { throw EHttpError::Internal("falhou"); });
  const auto conflict = Raised([] { throw EHttpError(409, "conflito"); });
  const auto plain = Raised([] { throw std::runtime_error("a & b"); });
  // An int is no std::exception and has no message to read, so the answers fall back to a text
  // such as "Unknown error".
  const auto unknown = Raised([] { throw 42; });
  constexpr const char* kJson = "application/json; charset=UTF-8";
  constexpr const char* kHtml = "text/html; charset=UTF-8";
  constexpr const char* kText = "text/plain; charset=UTF-8";
  // StatusBefore matters only for some errors: in the middleware, a plain error after 422 stays
  // 422 and after 200 becomes 500, while an HTTP error brings its own status, so Internal turns
  // 422 into 500.
  struct TCase {
    const char* Name;
    std::exception_ptr Error;
    TErrorStage Stage;
    int StatusBefore;  // what the handler had set when it raised
    int Status;
    const char* ContentType;
    const char* Body;
  } cases[] = {
      {"bad request", badRequest, TErrorStage::Middleware, 200, 400, "",
       R"({"error":"pedido <ruim>"})"},
      {"not found", notFound, TErrorStage::Middleware, 200, 404, "",
       R"({"error":"Registro não encontrado!"})"},
      {"upstream", upstream, TErrorStage::Middleware, 200, 500, "", R"({"error":"banco fora"})"},
      {"internal", internal, TErrorStage::Middleware, 422, 500, "", R"({"error":"falhou"})"},
      {"status", conflict, TErrorStage::Middleware, 200, 409, "", R"({"error":"conflito"})"},
      {"plain", plain, TErrorStage::Middleware, 200, 500, "", R"({"error":"a & b"})"},
      {"plain, status set", plain, TErrorStage::Middleware, 422, 422, "", R"({"error":"a & b"})"},
      {"unknown", unknown, TErrorStage::Middleware, 200, 500, "", R"({"error":"Unknown error"})"},

      {"route, plain", plain, TErrorStage::Route, 200, 500, kText, "Internal Application Error"},
      {"route, unknown", unknown, TErrorStage::Route, 200, 500, kText,
       "Internal Application Error"},
      {"route, status set", plain, TErrorStage::Route, 422, 422, "", "kept"},
      {"route, http error", notFound, TErrorStage::Route, 200, 200, "", "kept"},

      {"host, plain", plain, TErrorStage::Host, 200, 500, kHtml,
       "<html><body><h1>Internal Server Error</h1><p>a &amp; b</p></body></html>"},
      {"host, http error", badRequest, TErrorStage::Host, 200, 500, kHtml,
       "<html><body><h1>Internal Server Error</h1><p>pedido &lt;ruim&gt;</p></body></html>"},
      {"host, unknown", unknown, TErrorStage::Host, 200, 500, kHtml,
       "<html><body><h1>Internal Server Error</h1><p>Unknown error</p></body></html>"},

      {"transport, http error", notFound, TErrorStage::Transport, 200, 500, kJson,
       R"({"error":"Internal Server Error"})"},
      {"transport, plain", plain, TErrorStage::Transport, 200, 500, kJson,
       R"({"error":"Internal Server Error"})"},
  };
  for (const auto& c : cases) {
    THttpResponse response;
    response.Status = c.StatusBefore;
    // A marker: rows that expect "kept" prove that the stage did not touch the body.
    response.Body = "kept";
    AnswerError(response, c.Error, c.Stage);
    EXPECT_EQ(response.Status, c.Status) << c.Name;
    EXPECT_EQ(response.ContentType, c.ContentType) << c.Name;
    EXPECT_EQ(response.Body, c.Body) << c.Name;
    // The middleware stage sets this flag and leaves ContentType empty; the other stages leave the
    // flag unset.
    EXPECT_EQ(response.JsonContent, c.Stage == TErrorStage::Middleware) << c.Name;
  }
}

TEST(ErrorAnswer, TransportRefusalsAnswerTheirStatusAsJson) {
  THttpResponse response;
  response.SetHeader("X-Kept", "no");
  // Given an EHttpError itself instead of an exception pointer, the transport keeps its status and
  // message; the pointer rows above get a general 500 at the same stage.
  AnswerError(response, EHttpError(413, "Payload Too Large"), TErrorStage::Transport);
  EXPECT_EQ(response.Status, 413);
  EXPECT_EQ(response.ContentType, "application/json; charset=UTF-8");
  EXPECT_EQ(response.Body, R"({"error":"Payload Too Large"})");
  // The header set before the refusal must not survive into the answer.
  EXPECT_FALSE(response.HasHeader("X-Kept"));
}

}  // namespace
}  // namespace vorn::test
