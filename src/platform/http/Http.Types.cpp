/*
 * Implements the request and response model: case-insensitive lookups over the header lists,
 * cookie parsing, and the choice of what makes up an answer's body. A response has one kind of
 * body at a time, and the Send family keeps it so by clearing the other sources whenever one is
 * set. TBodyFile owns an open descriptor for as long as a shared_ptr to it lives, and fixes the
 * size at opening.
 */
#include "Http.Types.h"

#include "Text.h"

#include <boost/json/serialize.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vorn::platform {
namespace {

const std::pair<std::string, std::string>* FindHeader(const THeaderList& AList,
                                                      std::string_view AName) {
  for (const auto& h : AList)
    if (SameText(h.first, AName)) return &h;
  return nullptr;
}

}  // namespace

std::shared_ptr<const TBodyFile> TBodyFile::Open(const std::string& APath) {
  int descriptor = ::open(APath.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return nullptr;
  struct stat status {};
  // The open descriptor is examined, not the path, so the check holds for the very file that will
  // be read. A directory can be opened read-only too and is turned away here. Nothing owns the
  // descriptor yet, so it is closed by hand.
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor);
    return nullptr;
  }
  // The constructor is private, which rules out make_shared; from here on the destructor closes
  // the descriptor.
  return std::shared_ptr<const TBodyFile>(
      new TBodyFile(descriptor, static_cast<std::uint64_t>(status.st_size)));
}

TBodyFile::~TBodyFile() {
  ::close(FDescriptor);
}

std::size_t TBodyFile::ReadAt(std::uint64_t AOffset, char* ABuffer, std::size_t ASize) const {
  std::size_t done = 0;
  while (done < ASize) {
    // pread takes its own offset and leaves the descriptor's position alone, so readers sharing
    // the file do not disturb each other. It may return less than asked, hence the loop.
    auto n = ::pread(FDescriptor, ABuffer + done, ASize - done, static_cast<off_t>(AOffset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return 0;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::string THttpRequest::Header(std::string_view AName) const {
  const auto* h = FindHeader(Headers, AName);
  return h ? h->second : std::string();
}

bool THttpRequest::HasHeader(std::string_view AName) const {
  return FindHeader(Headers, AName) != nullptr;
}

std::optional<std::string> THttpRequest::Cookie(std::string_view AName) const {
  for (const auto& h : Headers) {
    if (!SameText(h.first, "Cookie")) continue;
    std::string_view rest = h.second;
    while (!rest.empty()) {
      auto semi = rest.find(';');
      // The last item has no ';': semi is then npos, substr takes everything, and rest becomes
      // empty to end the loop. From "a=1; b=2" the items are "a=1" and "b=2".
      std::string_view item = Trim(rest.substr(0, semi));
      rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
      auto eq = item.find('=');
      if (eq == std::string_view::npos) continue;
      // Only the first '=' separates, so "t=ab==" gives "ab==". With duplicates the first match
      // wins.
      if (SameText(Trim(item.substr(0, eq)), AName)) return std::string(item.substr(eq + 1));
    }
  }
  return std::nullopt;
}

THttpResponse& THttpResponse::SetHeader(std::string_view AName, std::string_view AValue) {
  auto it = std::find_if(Headers.begin(), Headers.end(),
                         [&](const auto& h) { return SameText(h.first, AName); });
  // An empty value for an absent header does nothing. Otherwise the first match is replaced or
  // erased, which suffices because names are kept unique.
  if (AValue.empty()) {
    if (it != Headers.end()) Headers.erase(it);
  } else if (it != Headers.end()) {
    it->second = std::string(AValue);
  } else {
    Headers.emplace_back(std::string(AName), std::string(AValue));
  }
  return *this;
}

std::string THttpResponse::Header(std::string_view AName) const {
  const auto* h = FindHeader(Headers, AName);
  return h ? h->second : std::string();
}

bool THttpResponse::HasHeader(std::string_view AName) const {
  return FindHeader(Headers, AName) != nullptr;
}

std::uint64_t THttpResponse::ContentLength() const {
  return BodyFile ? BodyFile->Size() : Body.size();
}

THttpResponse& THttpResponse::Send(std::string AText) {
  Body = std::move(AText);
  BodyFile.reset();
  BodyStream.reset();
  JsonContent = false;
  return *this;
}

THttpResponse& THttpResponse::SendJson(std::string AJson) {
  Body = std::move(AJson);
  BodyFile.reset();
  BodyStream.reset();
  JsonContent = true;
  return *this;
}

bool THttpResponse::SendFile(const std::string& APath) {
  auto file = TBodyFile::Open(APath);
  if (!file) return false;
  // Send comes after the file has opened, so a failure leaves the answer as it was, and before
  // BodyFile is assigned, because Send resets it.
  Send("");
  BodyFile = std::move(file);
  return true;
}

THttpResponse& THttpResponse::SendJson(const boost::json::value& AValue) {
  return SendJson(boost::json::serialize(AValue));
}

}  // namespace vorn::platform
