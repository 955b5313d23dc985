#include "Http.Client.h"

#include "Text.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <string_view>

namespace vorn::platform {
namespace {

struct TCurlGlobal {
  TCurlGlobal() { curl_global_init(CURL_GLOBAL_ALL); }
  ~TCurlGlobal() { curl_global_cleanup(); }
};

// One easy handle per thread: its connection cache keeps connections open between calls.
class TCurlHandle {
 public:
  TCurlHandle() : FHandle(curl_easy_init()) {
    if (!FHandle) throw EHttpClientError("curl_easy_init failed", 0);
  }
  ~TCurlHandle() { curl_easy_cleanup(FHandle); }
  TCurlHandle(const TCurlHandle&) = delete;
  TCurlHandle& operator=(const TCurlHandle&) = delete;
  CURL* Get() const { return FHandle; }

 private:
  CURL* FHandle;
};

CURL* ThreadHandle() {
  static TCurlGlobal global;
  thread_local TCurlHandle handle;
  curl_easy_reset(handle.Get());  // options back to defaults; open connections stay
  return handle.Get();
}

struct TCurlSlist {
  curl_slist* List = nullptr;
  ~TCurlSlist() { curl_slist_free_all(List); }
  void Add(const std::string& ALine) {
    curl_slist* next = curl_slist_append(List, ALine.c_str());
    if (!next) throw EHttpClientError("out of memory building the request headers", 0);
    List = next;
  }
};

std::string_view TrimLineEnd(std::string_view ALine) {
  while (!ALine.empty() && (ALine.back() == '\r' || ALine.back() == '\n')) ALine.remove_suffix(1);
  return ALine;
}

// The answer as it arrives, and whether its body went beyond kMaxAnswerBodyBytes.
struct TTransfer {
  THttpClientResponse Response;
  bool TooLarge = false;
};

// Taking fewer bytes than given stops the transfer.
size_t OnBody(char* AData, size_t ASize, size_t ACount, void* AUser) {
  auto* transfer = static_cast<TTransfer*>(AUser);
  const size_t size = ASize * ACount;
  if (size > kMaxAnswerBodyBytes - transfer->Response.Body.size()) {
    transfer->TooLarge = true;
    return 0;
  }
  transfer->Response.Body.append(AData, size);
  return size;
}

// Every response of the exchange (interim 1xx, redirects, the final one) starts with its status
// line; the last one seen belongs to the answer that is returned.
size_t OnHeader(char* AData, size_t ASize, size_t ACount, void* AUser) {
  auto* response = &static_cast<TTransfer*>(AUser)->Response;
  std::string_view line(AData, ASize * ACount);
  if (line.starts_with("HTTP/")) {
    response->StatusLine = std::string(TrimLineEnd(line));
    response->Body.clear();
  }
  return ASize * ACount;
}

// CR or LF would end the header line early and let the rest pass as further headers, or as a
// second request on a kept-alive connection; NUL cuts the line short.
bool BreaksHeaderLine(std::string_view AText) {
  return AText.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

template <typename T>
void SetOption(CURL* AHandle, CURLoption AOption, T AValue) {
  if (CURLcode rc = curl_easy_setopt(AHandle, AOption, AValue); rc != CURLE_OK)
    throw EHttpClientError(curl_easy_strerror(rc), 0);
}

// Named as curl names the peer in its own failures.
EHttpClientError TooLargeError(CURL* AHandle) {
  const char* ip = nullptr;
  long port = 0;
  curl_easy_getinfo(AHandle, CURLINFO_PRIMARY_IP, &ip);
  curl_easy_getinfo(AHandle, CURLINFO_PRIMARY_PORT, &port);
  return EHttpClientError("The answer from " + std::string(ip ? ip : "") + " port " +
                              std::to_string(port) + " has a body longer than " +
                              std::to_string(kMaxAnswerBodyBytes) + " bytes",
                          0);
}

}  // namespace

THttpClientResponse THttpClient::Send(const THttpClientRequest& ARequest) {
  CURL* h = ThreadHandle();
  TTransfer transfer;
  THttpClientResponse& response = transfer.Response;
  char errorText[CURL_ERROR_SIZE] = {};

  TCurlSlist headers;
  bool hasContentType = false;
  for (const auto& [name, value] : ARequest.Headers) {
    if (BreaksHeaderLine(name) || BreaksHeaderLine(value))
      throw EHttpClientError("A request header holds a line break or a NUL character", 0);
    hasContentType = hasContentType || SameText(name, "Content-Type");
    headers.Add(name + ": " + value);
  }
  if (!hasContentType) headers.Add("Content-Type: application/json");
  headers.Add("Expect:");  // no 100-continue round trip for bodies

  SetOption(h, CURLOPT_URL, ARequest.Url.c_str());
  SetOption(h, CURLOPT_PROTOCOLS_STR, "http,https");
  SetOption(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  SetOption(h, CURLOPT_FOLLOWLOCATION, 1L);
  SetOption(h, CURLOPT_MAXREDIRS, 10L);
  SetOption(h, CURLOPT_NOSIGNAL, 1L);
  SetOption(h, CURLOPT_CONNECTTIMEOUT_MS, ARequest.ConnectTimeoutMs);
  SetOption(h, CURLOPT_TIMEOUT_MS, ARequest.TimeoutMs);
  SetOption(h, CURLOPT_HTTPHEADER, headers.List);
  SetOption(h, CURLOPT_ERRORBUFFER, errorText);
  SetOption(h, CURLOPT_WRITEFUNCTION, &OnBody);
  SetOption(h, CURLOPT_WRITEDATA, static_cast<void*>(&transfer));
  SetOption(h, CURLOPT_HEADERFUNCTION, &OnHeader);
  SetOption(h, CURLOPT_HEADERDATA, static_cast<void*>(&transfer));
  // A declared length beyond the bound fails before the body is read.
  SetOption(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxAnswerBodyBytes));

  const std::string& method = ARequest.Method;
  bool sendsBody =
      !ARequest.Body.empty() || method == "POST" || method == "PUT" || method == "PATCH";
  if (sendsBody) {
    SetOption(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(ARequest.Body.size()));
    SetOption(h, CURLOPT_POSTFIELDS, ARequest.Body.c_str());
  }
  if (method == "HEAD") {
    SetOption(h, CURLOPT_NOBODY, 1L);
  } else if (method != (sendsBody ? "POST" : "GET")) {
    SetOption(h, CURLOPT_CUSTOMREQUEST, method.c_str());
  }

  CURLcode rc = curl_easy_perform(h);
  SetOption(h, CURLOPT_ERRORBUFFER, static_cast<char*>(nullptr));  // errorText goes out of scope
  if (transfer.TooLarge || rc == CURLE_FILESIZE_EXCEEDED) throw TooLargeError(h);
  if (rc != CURLE_OK) {
    EHttpClientError error(errorText[0] ? errorText : curl_easy_strerror(rc), 0);
    error.TimedOut = rc == CURLE_OPERATION_TIMEDOUT;
    throw error;
  }

  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  response.Status = static_cast<int>(status);
  const char* contentType = nullptr;
  if (curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK && contentType)
    response.ContentType = contentType;
  if (status < 200 || status > 299) throw EHttpClientError(response.StatusLine, response.Status);
  return response;
}

THttpClientResponse THttpClient::Get(const std::string& AUrl, THeaderList AHeaders) {
  THttpClientRequest request;
  request.Url = AUrl;
  request.Headers = std::move(AHeaders);
  return Send(request);
}

THttpClientResponse THttpClient::Post(const std::string& AUrl, std::string ABody,
                                      THeaderList AHeaders) {
  THttpClientRequest request;
  request.Method = "POST";
  request.Url = AUrl;
  request.Headers = std::move(AHeaders);
  request.Body = std::move(ABody);
  return Send(request);
}

}  // namespace vorn::platform
