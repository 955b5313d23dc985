/*
 * Settles the id a request is known by and checks the trace header that travels with it.
 * RequestIdFor keeps a caller's id that passes IsValidRequestId and otherwise draws one from the
 * calling thread's generator. AddTraceHeaders works later, from the id stored in the request and
 * the traceparent among its headers. Characters are compared with explicit ASCII ranges, so the
 * locale plays no part.
 */
#include "Http.RequestId.h"

#include <algorithm>
#include <cstdio>
#include <random>

namespace vorn::platform {
namespace {

constexpr std::size_t kMaxRequestIdLength = 128;

bool IdCharacter(char AChar) {
  return (AChar >= 'a' && AChar <= 'z') || (AChar >= 'A' && AChar <= 'Z') ||
         (AChar >= '0' && AChar <= '9') || AChar == '.' || AChar == '_' || AChar == ':' ||
         AChar == '-';
}

bool LowerHex(char AChar) {
  return (AChar >= '0' && AChar <= '9') || (AChar >= 'a' && AChar <= 'f');
}

// ASize lowercase hex digits at AText[AAt], not all zero unless AZeroAllowed.
bool HexField(std::string_view AText, std::size_t AAt, std::size_t ASize, bool AZeroAllowed) {
  // substr throws when AAt lies past the end, so the caller checks the length first. A field cut
  // short by the end of the text fails the size comparison.
  const std::string_view field = AText.substr(AAt, ASize);
  return field.size() == ASize && std::all_of(field.begin(), field.end(), LowerHex) &&
         (AZeroAllowed || field.find_first_not_of('0') != std::string_view::npos);
}

// One generator per thread, seeded from the system's random source when the thread first needs
// it: no lock between workers, and no system call per id.
std::mt19937_64& Generator() {
  thread_local std::mt19937_64 generator = [] {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device(),
                       device(), device(), device(), device()};
    return std::mt19937_64(seed);
  }();
  return generator;
}

}  // namespace

bool IsValidRequestId(std::string_view AText) {
  return !AText.empty() && AText.size() <= kMaxRequestIdLength &&
         std::all_of(AText.begin(), AText.end(), IdCharacter);
}

std::string NewRequestId() {
  auto& generator = Generator();
  const unsigned long long high = generator(), low = generator();
  // Room for 32 digits and the terminating zero. The padding keeps the length fixed: a half of
  // 0x2a is written as 000000000000002a.
  char text[33];
  std::snprintf(text, sizeof text, "%016llx%016llx", high, low);
  return text;
}

std::string RequestIdFor(std::string_view AGiven) {
  return IsValidRequestId(AGiven) ? std::string(AGiven) : NewRequestId();
}

bool IsValidTraceparent(std::string_view AText) {
  // The length test comes first because the indexing relies on it. The offsets add up to it: 3 +
  // 32 = 35 for the first dash, 36 + 16 = 52 for the second, 53 + 2 = 55.
  return AText.size() == 55 && AText.starts_with("00-") && HexField(AText, 3, 32, false) &&
         AText[35] == '-' && HexField(AText, 36, 16, false) && AText[52] == '-' &&
         HexField(AText, 53, 2, true);
}

void AddTraceHeaders(const THttpRequest& ARequest, THeaderList& AHeaders) {
  if (!ARequest.RequestId.empty())
    AHeaders.emplace_back(std::string(kRequestIdHeader), ARequest.RequestId);
  const std::string traceparent = ARequest.Header(kTraceparentHeader);
  if (IsValidTraceparent(traceparent))
    AHeaders.emplace_back(std::string(kTraceparentHeader), traceparent);
}

std::string RequestTag(std::string_view ARequestId) {
  return ARequestId.empty() ? std::string() : " [request " + std::string(ARequestId) + "]";
}

}  // namespace vorn::platform
