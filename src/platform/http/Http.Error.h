#pragma once
// Errors that carry their answer, and the one function that turns any error into an answer.

#include <boost/json/value.hpp>

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

namespace vorn::platform {

struct THttpResponse;

// What went wrong, as far as the caller of the request is concerned: the request itself is at
// fault, what it names does not exist, a service or database the request needs failed, or the
// service itself failed.
enum class TErrorKind { BadRequest, NotFound, Upstream, Internal };

// An error that carries its kind and its HTTP status, answered as {"error": ..., optional
// members}. Made from a kind, its status is 400 for a bad request, 404 for a missing thing and
// 500 for the rest: an upstream failure answers 500 like any other fault of the service. Made from
// a status, its kind follows from the status.
class EHttpError : public std::runtime_error {
 public:
  EHttpError(TErrorKind AKind, const std::string& AMessage);
  EHttpError(int AStatus, const std::string& AMessage);
  static EHttpError BadRequest(const std::string& AMessage) {
    return {TErrorKind::BadRequest, AMessage};
  }
  static EHttpError NotFound(const std::string& AMessage) {
    return {TErrorKind::NotFound, AMessage};
  }
  static EHttpError Upstream(const std::string& AMessage) {
    return {TErrorKind::Upstream, AMessage};
  }
  static EHttpError Internal(const std::string& AMessage) {
    return {TErrorKind::Internal, AMessage};
  }

  TErrorKind Kind;
  int Status;
  std::optional<std::string> Type, Title, Hint, Unit, Detail;
  std::optional<int> Code;
  boost::json::value ToJson() const;
};

// The stage of the request's way that caught an error; it decides the form of the answer.
enum class TErrorStage {
  // The exception middleware: an EHttpError answers its status and ToJson(); any other error
  // {"error": message} with the response's status when that is 400 or more, else 500. The body
  // is marked as JSON, which the JSON-body middleware outside gives its content type.
  Middleware,
  // The router, as an error leaves the route: an error that is no EHttpError, with the status
  // still below 400, makes the answer 500 "Internal Application Error" in plain text; the
  // exception middleware outside then writes its own body. Anything else is left as it is.
  Route,
  // The host, for an error that escaped every middleware: a new answer, 500 with an HTML page
  // that shows the error's message.
  Host,
  // The transport, for its own refusals and for an error it caught: a new answer typed as JSON, a
  // refusal's status and ToJson(); any error caught 500 {"error": "Internal Server Error"},
  // whatever it says.
  Transport,
};

// Turns AError (an exception_ptr as std::current_exception() gives it) into AResponse's answer,
// in the form of AStage.
void AnswerError(THttpResponse& AResponse, const std::exception_ptr& AError, TErrorStage AStage);
void AnswerError(THttpResponse& AResponse, const EHttpError& AError, TErrorStage AStage);

}  // namespace vorn::platform
