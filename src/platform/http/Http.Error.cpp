/*
 * Turns an error into a finished answer, in a form set by the stage that caught it. Both
 * AnswerError overloads reduce the error to a TCaught and hand it to Answer, which alone writes
 * the response. The Route and Middleware stages edit the response they are given, so a status set
 * earlier can survive, while Host and Transport start from a fresh one.
 */
#include "Http.Error.h"

#include "Http.Router.h"
#include "Http.Types.h"

#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>

namespace vorn::platform {
namespace {

int StatusOf(TErrorKind AKind) {
  switch (AKind) {
    case TErrorKind::BadRequest:
      return 400;
    case TErrorKind::NotFound:
      return 404;
    case TErrorKind::Upstream:
    case TErrorKind::Internal:
      break;
  }
  return 500;
}

// The 404 test has to precede the 4xx range, which would otherwise take it as BadRequest. 503 is
// not among the upstream statuses and gives Internal, as does any status below 400.
TErrorKind KindOf(int AStatus) {
  if (AStatus == 404) return TErrorKind::NotFound;
  if (AStatus >= 400 && AStatus < 500) return TErrorKind::BadRequest;
  if (AStatus == 502 || AStatus == 504) return TErrorKind::Upstream;
  return TErrorKind::Internal;
}

// Works in one pass over the input, so the entities it writes are not escaped again: "a<b&c"
// becomes "a&lt;b&amp;c".
std::string EscapeHtml(std::string_view AText) {
  std::string out;
  for (char c : AText) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// An error as the answer forms see it: an EHttpError, or the message of any other one.
struct TCaught {
  // Null for an error of any other type. Both members only borrow from the error, which must
  // outlive the call to Answer.
  const EHttpError* Http = nullptr;
  std::string_view Message;
};

void Answer(THttpResponse& AResponse, const TCaught& AError, TErrorStage AStage) {
  switch (AStage) {
    case TErrorStage::Middleware:
      if (AError.Http) {
        AResponse.Status = AError.Http->Status;
        AResponse.SendJson(AError.Http->ToJson());
        return;
      }
      // An error status set before the throw is kept: 409 stays 409, while 200 becomes 500.
      if (AResponse.Status < 400) AResponse.Status = 500;
      AResponse.SendJson(boost::json::object{{"error", AError.Message}});
      return;
    case TErrorStage::Route:
      if (AError.Http || AResponse.Status >= 400) return;
      // The Middleware stage, if it handles the same error afterwards, finds 500 here and keeps
      // it.
      AResponse.Status = 500;
      AResponse.ContentType = std::string(kTextPlain);
      AResponse.Send("Internal Application Error");
      return;
    case TErrorStage::Host:
      AResponse = THttpResponse();
      AResponse.Status = 500;
      AResponse.ContentType = "text/html; charset=UTF-8";
      AResponse.Body = "<html><body><h1>Internal Server Error</h1><p>" +
                       EscapeHtml(AError.Message) + "</p></body></html>";
      return;
    case TErrorStage::Transport:
      AResponse = THttpResponse();
      AResponse.Status = AError.Http ? AError.Http->Status : 500;
      AResponse.ContentType = "application/json; charset=UTF-8";
      AResponse.Body = AError.Http ? boost::json::serialize(AError.Http->ToJson())
                                   : R"({"error":"Internal Server Error"})";
      return;
  }
}

}  // namespace

EHttpError::EHttpError(TErrorKind AKind, const std::string& AMessage)
    : std::runtime_error(AMessage), Kind(AKind), Status(StatusOf(AKind)) {}

// The status is kept exactly as given: 502 stays 502 with kind Upstream, whereas that kind passed
// alone gives 500.
EHttpError::EHttpError(int AStatus, const std::string& AMessage)
    : std::runtime_error(AMessage), Kind(KindOf(AStatus)), Status(AStatus) {}

// Members are chosen by presence, not by value, so a Code of 0 is still written.
boost::json::value EHttpError::ToJson() const {
  boost::json::object o;
  o["error"] = what();
  if (Type) o["type"] = *Type;
  if (Title) o["title"] = *Title;
  if (Code) o["code"] = *Code;
  if (Hint) o["hint"] = *Hint;
  if (Unit) o["unit"] = *Unit;
  if (Detail) o["detail"] = *Detail;
  return o;
}

void AnswerError(THttpResponse& AResponse, const EHttpError& AError, TErrorStage AStage) {
  Answer(AResponse, {&AError, AError.what()}, AStage);
}

void AnswerError(THttpResponse& AResponse, const std::exception_ptr& AError, TErrorStage AStage) {
  // What went wrong inside a handler or a body is not the transport's to tell.
  if (AStage == TErrorStage::Transport) return Answer(AResponse, {}, AStage);
  try {
    // Rethrowing gives the catch clauses the error's type; AError must not be null. EHttpError
    // comes before its base std::exception, or its status and members would be lost. Answer runs
    // inside each clause, while the error that TCaught points into is still alive.
    std::rethrow_exception(AError);
  } catch (const EHttpError& e) {
    Answer(AResponse, {&e, e.what()}, AStage);
  } catch (const std::exception& e) {
    Answer(AResponse, {nullptr, e.what()}, AStage);
  } catch (...) {
    Answer(AResponse, {nullptr, "Unknown error"}, AStage);
  }
}

}  // namespace vorn::platform
