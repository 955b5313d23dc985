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
  // One answer (body by Content-Length); nullopt when the peer closed first or ATimeout passed.
  std::optional<TRawAnswer> Read(std::chrono::milliseconds ATimeout = std::chrono::seconds(10));
  // True when the peer closes the connection within ATimeout.
  bool WaitClosed(std::chrono::milliseconds ATimeout = std::chrono::seconds(10));
  // The index of the first of AConnections with something to read (an answer, or the peer's
  // close); -1 when ATimeout passes first.
  static int FirstReadable(const std::vector<TRawConnection*>& AConnections,
                           std::chrono::milliseconds ATimeout = std::chrono::seconds(10));

 private:
  bool Fill(std::chrono::steady_clock::time_point ADeadline);
  int FSocket = -1;
  std::string FBuffer;
  bool FClosed = false;
};

// Sends one request text on a fresh connection and reads its answer.
std::optional<TRawAnswer> RawExchange(unsigned short APort, std::string_view ARequest);

}  // namespace vorn::test
