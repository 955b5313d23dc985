#pragma once
// A stand-in for the authentication service: a small HTTP/1.1 server on 127.0.0.1 (ephemeral
// port) that speaks the two calls the system makes of it and records what it receives.
//   GET /api/auth/authorize?validar-chave=N|S&id-system=7   answered as told (default 204)
//   GET /api/auth/login  (Authorization: login key, x-system: ZUZ)   200 {"access": token}
// Other paths can be given answers of their own (Route), so the outbound HTTP client can be
// tested against it too. It counts accepted TCP connections apart from requests, which shows
// whether a client reuses its connections.

#include "Http.Types.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorn::test {

struct TStandInRequest {
  std::string Method;
  std::string Target;                                      // path and query as sent
  std::string Path;                                        // path part of Target, still encoded
  std::vector<std::pair<std::string, std::string>> Query;  // decoded, in order
  platform::THeaderList Headers;
  std::string Body;

  std::string Header(std::string_view AName) const;  // "" when absent
  bool HasHeader(std::string_view AName) const;
};

struct TStandInAnswer {
  int Status = 204;
  std::string Reason;       // empty: the standard phrase of Status
  std::string ContentType;  // empty: none sent
  std::string Body;
  platform::THeaderList Headers;
  int DelayMs = 0;  // wait this long before answering
};

class TAuthStandIn {
 public:
  TAuthStandIn();
  ~TAuthStandIn();
  TAuthStandIn(const TAuthStandIn&) = delete;
  TAuthStandIn& operator=(const TAuthStandIn&) = delete;

  unsigned short Port() const;
  std::string BaseUrl() const;  // "http://127.0.0.1:<port>/", a value for "urlBase"
  std::string AuthUrl() const;  // BaseUrl() + "api/auth/", the token middleware's address

  // How "authorize" answers from now on.
  void Confirm();                                              // 204
  void Refuse();                                               // 401 Unauthorized
  void AnswerOk(std::string ABody, std::string AContentType);  // 200 with that body
  void AnswerAuthorize(TStandInAnswer AAnswer);
  // The login key "login" accepts and the token it hands out.
  void SetLogin(std::string AKey, std::string AAccessToken);
  // An answer for another path (exact match of the path part, any method).
  void Route(std::string APath, std::function<TStandInAnswer(const TStandInRequest&)> AHandler);
  // From now on APath (any path, "/api/auth/authorize" too) answers AStatus with a body of ABytes
  // bytes, sent with a Content-Length or chunked, and written piece by piece as the client takes
  // them: the stand-in never holds such a body whole, and counts what it got to send.
  void RouteStreamed(std::string APath, int AStatus, std::uint64_t ABytes, bool AChunked);
  // Body bytes of streamed answers that the sockets have taken so far.
  std::uint64_t StreamedBytesSent() const;
  // Waits, at most AWithin, until no streamed answer is being written any more (a client that
  // stopped reading ends its writing with an error): false if one still is.
  bool StreamsFinished(std::chrono::milliseconds AWithin) const;

  // Down closes the listener and every open connection: calls are refused until Up.
  void Down();
  void Up();

  std::vector<TStandInRequest> Requests() const;
  std::vector<TStandInRequest> Requests(std::string_view APath) const;
  int ConnectionsAccepted() const;
  void ClearRecords();

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

}  // namespace vorn::test
