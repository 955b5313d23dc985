#pragma once
// A deliberately raw HTTP/1.1 client for transport tests: it sends exactly the bytes it is
// given (malformed requests, partial headers) and reads answers one at a time.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorn::test {

struct TRawAnswer {
  int Status = 0;
  std::vector<std::pair<std::string, std::string>> Headers;
  std::string Body;
  // False when a chunked body broke off: the peer closed before its last chunk.
  bool Complete = true;
  // First header of that name, compared without regard to case; empty when absent.
  std::string Header(std::string_view AName) const;
};

class TRawConnection {
 public:
  explicit TRawConnection(unsigned short APort);  // on 127.0.0.1
  ~TRawConnection();
  TRawConnection(const TRawConnection&) = delete;
  TRawConnection& operator=(const TRawConnection&) = delete;

  void Send(std::string_view ABytes);
  // One answer (body by Content-Length, or chunked); nullopt when the peer closed before the
  // head was whole, before a Content-Length body was, or ATimeout passed. A chunked body cut
  // short by the peer's close comes back as far as it came, marked not Complete.
  std::optional<TRawAnswer> Read(std::chrono::milliseconds ATimeout = std::chrono::seconds(10));
  // Reads until the head and at least ABytes more have arrived (or ATimeout passed); true if so.
  bool ReadSome(std::size_t ABytes, std::chrono::milliseconds ATimeout = std::chrono::seconds(10));
  // Receive buffer size to ask of the system, before much has arrived (keeps a peer's writes
  // waiting sooner).
  void SmallReceiveBuffer();
  // True when the peer closes the connection within ATimeout.
  bool WaitClosed(std::chrono::milliseconds ATimeout = std::chrono::seconds(10));
  // The index of the first of AConnections with something to read (an answer, or the peer's
  // close); -1 when ATimeout passes first.
  static int FirstReadable(const std::vector<TRawConnection*>& AConnections,
                           std::chrono::milliseconds ATimeout = std::chrono::seconds(10));

 private:
  bool Fill(std::chrono::steady_clock::time_point ADeadline);
  bool ReadChunked(TRawAnswer& AAnswer, std::chrono::steady_clock::time_point ADeadline);
  int FSocket = -1;
  std::string FBuffer;
  bool FClosed = false;
};

// Sends one request text on a fresh connection and reads its answer.
std::optional<TRawAnswer> RawExchange(unsigned short APort, std::string_view ARequest);

}  // namespace vorn::test
