#include "LoopbackClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace vorn::test {

std::string TRawAnswer::Header(std::string_view AName) const {
  for (const auto& [name, value] : Headers)
    if (name.size() == AName.size() &&
        std::equal(name.begin(), name.end(), AName.begin(), [](char a, char b) {
          // The casts matter: tolower is undefined for a negative char other than EOF.
          return std::tolower(static_cast<unsigned char>(a)) ==
                 std::tolower(static_cast<unsigned char>(b));
        }))
      return value;
  return {};
}

TRawConnection::TRawConnection(unsigned short APort) {
  FSocket = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(APort);
  ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
  // The destructor does not run for a constructor that throws, so the socket is closed here.
  if (::connect(FSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(FSocket);
    throw std::runtime_error(std::string("connect: ") + std::strerror(errno));
  }
}

TRawConnection::~TRawConnection() {
  ::close(FSocket);
}

void TRawConnection::Send(std::string_view ABytes) {
  // A send may take only part of the bytes, so the rest is offered again.
  while (!ABytes.empty()) {
    // Without MSG_NOSIGNAL, writing to a closed peer would raise SIGPIPE and end the test process.
    auto n = ::send(FSocket, ABytes.data(), ABytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return;  // the peer is gone; the next Read reports it
    ABytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Waits for data and does at most one recv. False means either a passed deadline or a closed peer;
// callers that care look at FClosed to tell them apart.
bool TRawConnection::Fill(std::chrono::steady_clock::time_point ADeadline) {
  if (FClosed) return false;
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      ADeadline - std::chrono::steady_clock::now());
  pollfd p{FSocket, POLLIN, 0};
  // The time left is checked first because poll takes a negative timeout as waiting without end.
  if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
  char chunk[16384];
  auto n = ::recv(FSocket, chunk, sizeof chunk, 0);
  if (n <= 0) {
    FClosed = true;
    return false;
  }
  FBuffer.append(chunk, static_cast<std::size_t>(n));
  return true;
}

// One deadline covers head and body together. When the head or a Content-Length body is not whole
// in time, the buffer is left as it was, so a later Read can go on from there.
std::optional<TRawAnswer> TRawConnection::Read(std::chrono::milliseconds ATimeout) {
  auto deadline = std::chrono::steady_clock::now() + ATimeout;
  std::size_t end;
  while ((end = FBuffer.find("\r\n\r\n")) == std::string::npos)
    if (!Fill(deadline)) return std::nullopt;
  TRawAnswer answer;
  std::string head = FBuffer.substr(0, end);
  std::size_t lineEnd = head.find("\r\n");
  std::string statusLine = head.substr(0, lineEnd);
  // For "HTTP/1.1 200 OK" the first space is at 8, so the three characters from 9 give 200.
  answer.Status = std::stoi(statusLine.substr(statusLine.find(' ') + 1, 3));
  while (lineEnd != std::string::npos) {
    std::size_t start = lineEnd + 2;
    lineEnd = head.find("\r\n", start);
    std::string line =
        head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
    auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(' '));
    answer.Headers.emplace_back(line.substr(0, colon), value);
  }
  // The head goes first because ReadChunked expects a size line at the front of the buffer.
  if (answer.Header("Transfer-Encoding") == "chunked") {
    FBuffer.erase(0, end + 4);
    // A close keeps the partial body; a passed deadline gives nullopt, with the head and the
    // chunks already read gone from the buffer.
    if (!ReadChunked(answer, deadline) && !FClosed) return std::nullopt;
    return answer;
  }
  std::string length = answer.Header("Content-Length");
  std::size_t size = length.empty() ? 0 : std::stoul(length);
  // With the blank line found at 40 and a length of 5, the answer takes 40 + 4 + 5 = 49 bytes.
  while (FBuffer.size() < end + 4 + size)
    if (!Fill(deadline)) return std::nullopt;
  answer.Body = FBuffer.substr(end + 4, size);
  FBuffer.erase(0, end + 4 + size);
  return answer;
}

// The chunks of a body, taken from the buffer as they come; false when the peer closed or the
// deadline passed before the last chunk.
bool TRawConnection::ReadChunked(TRawAnswer& AAnswer,
                                 std::chrono::steady_clock::time_point ADeadline) {
  AAnswer.Complete = false;
  for (;;) {
    std::size_t lineEnd;
    while ((lineEnd = FBuffer.find("\r\n")) == std::string::npos)
      if (!Fill(ADeadline)) return false;
    // Sizes are hexadecimal: "1a" is 26. The conversion stops at the first other character, such
    // as the ";" of an extension.
    const std::size_t size = std::stoul(FBuffer.substr(0, lineEnd), nullptr, 16);
    // For "5\r\nhello\r\n" lineEnd is 1, so need is 1 + 2 + 5 + 2 = 10.
    const std::size_t need = lineEnd + 2 + size + 2;  // the last chunk: "0\r\n\r\n"
    while (FBuffer.size() < need)
      if (!Fill(ADeadline)) return false;
    AAnswer.Body.append(FBuffer, lineEnd + 2, size);
    FBuffer.erase(0, need);
    if (size == 0) {
      AAnswer.Complete = true;
      return true;
    }
  }
}

// ABytes counts raw bytes after the head, chunk size lines included. Nothing is taken, so Read
// still returns the answer.
bool TRawConnection::ReadSome(std::size_t ABytes, std::chrono::milliseconds ATimeout) {
  auto deadline = std::chrono::steady_clock::now() + ATimeout;
  std::size_t end;
  while ((end = FBuffer.find("\r\n\r\n")) == std::string::npos || FBuffer.size() < end + 4 + ABytes)
    if (!Fill(deadline)) return false;
  return true;
}

void TRawConnection::SmallReceiveBuffer() {
  int size = 4096;
  ::setsockopt(FSocket, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
}

bool TRawConnection::WaitClosed(std::chrono::milliseconds ATimeout) {
  auto deadline = std::chrono::steady_clock::now() + ATimeout;
  // Fill also returns false on the call that finds the close, hence the second look at FClosed.
  while (!FClosed)
    if (!Fill(deadline) && !FClosed) return false;
  return true;
}

int TRawConnection::FirstReadable(const std::vector<TRawConnection*>& AConnections,
                                  std::chrono::milliseconds ATimeout) {
  // Bytes already in a buffer are invisible to poll, so they are looked for before waiting.
  for (std::size_t i = 0; i < AConnections.size(); ++i)
    if (!AConnections[i]->FBuffer.empty() || AConnections[i]->FClosed) return static_cast<int>(i);
  std::vector<pollfd> polled;
  for (const auto* connection : AConnections) polled.push_back({connection->FSocket, POLLIN, 0});
  if (::poll(polled.data(), polled.size(), static_cast<int>(ATimeout.count())) <= 0) return -1;
  // Any event counts, since poll reports hang-ups and errors without being asked.
  for (std::size_t i = 0; i < polled.size(); ++i)
    if (polled[i].revents != 0) return static_cast<int>(i);
  return -1;
}

std::optional<TRawAnswer> RawExchange(unsigned short APort, std::string_view ARequest) {
  TRawConnection connection(APort);
  connection.Send(ARequest);
  return connection.Read();
}

}  // namespace vorn::test
