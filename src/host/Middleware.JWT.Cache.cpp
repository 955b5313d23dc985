/*
 * Puts a bounded, time-limited memory of 204 answers in front of the token confirmation call. The
 * wrapper builds a key from the call and asks Confirmed; on a miss it makes the call and hands a
 * 204 to Remember. A list keeps the entries in the order they were remembered and a hash index
 * finds them by key, both changed together under one lock. That lock is not held during the
 * outgoing call, so simultaneous misses on one key each go out.
 */
#include "Middleware.JWT.Cache.h"

#include "Text.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace vorn {
namespace {

std::string AuthorizationOf(const platform::THttpClientRequest& ACall) {
  const auto found = std::find_if(
      ACall.Headers.begin(), ACall.Headers.end(),
      [](const auto& AHeader) { return platform::SameText(AHeader.first, "Authorization"); });
  return found == ACall.Headers.end() ? std::string() : found->second;
}

}  // namespace

TConfirmationCache::TConfirmationCache(std::chrono::seconds AWindow, std::size_t AMaxEntries,
                                       std::size_t AMaxKeyBytes, TClock AClock)
    : FWindow(AWindow),
      FMaxEntries(AMaxEntries),
      FMaxKeyBytes(AMaxKeyBytes),
      FClock(std::move(AClock)) {}

bool TConfirmationCache::Confirmed(std::string_view AKey) {
  const TTime now = FClock();
  std::lock_guard lock(FLock);
  const auto found = FIndex.find(AKey);
  if (found == FIndex.end()) return false;
  // A hit does not extend Until, so a token in constant use is still confirmed anew when its
  // window ends.
  if (now < found->second->Until) return true;
  Erase(found->second);
  return false;
}

void TConfirmationCache::Remember(std::string AKey, std::optional<TTime> AExpiry) {
  const TTime now = FClock();
  // With a window of 30 s and an expiry 10 s away the entry lasts 10 s.
  const TTime until = AExpiry ? std::min(now + FWindow, *AExpiry) : now + FWindow;
  if (until <= now || AKey.size() > FMaxKeyBytes || FMaxEntries == 0) return;
  // The node is made before the lock is taken; only linking it in happens under the lock.
  TOrder node;
  node.push_back({std::move(AKey), until});
  std::lock_guard lock(FLock);
  // The key's old entry goes before the room check, so its bytes do not push out other entries.
  if (const auto found = FIndex.find(node.front().Key); found != FIndex.end()) Erase(found->second);
  while (!FOrder.empty() &&
         (FOrder.size() >= FMaxEntries || FKeyBytes + node.front().Key.size() > FMaxKeyBytes))
    Erase(FOrder.begin());
  FOrder.splice(FOrder.end(), node);
  const auto entry = std::prev(FOrder.end());
  FIndex.emplace(entry->Key, entry);
  FKeyBytes += entry->Key.size();
}

void TConfirmationCache::Erase(TOrder::iterator AEntry) {
  // The index key is a view of AEntry->Key, so the index entry must go while that string still
  // exists. AEntry is passed by value because erasing from the index destroys the iterator stored
  // there.
  FKeyBytes -= AEntry->Key.size();
  FIndex.erase(AEntry->Key);
  FOrder.erase(AEntry);
}

std::size_t TConfirmationCache::Size() const {
  std::lock_guard lock(FLock);
  return FOrder.size();
}

std::size_t TConfirmationCache::KeyBytes() const {
  std::lock_guard lock(FLock);
  return FKeyBytes;
}

TTokenConfirmation CachedConfirmation(std::shared_ptr<TConfirmationCache> ACache,
                                      std::shared_ptr<TAuthMetrics> AMetrics,
                                      TTokenConfirmation AConfirmation) {
  return [cache = std::move(ACache), metrics = std::move(AMetrics),
          confirmation = std::move(AConfirmation)](const platform::THttpClientRequest& ACall) {
    const std::string authorization = AuthorizationOf(ACall);
    // The URL tells a GET's confirmation from a write's (validar-chave), which is not the same.
    std::string key = ACall.Url + '\n' + authorization;
    if (cache->Confirmed(key)) {
      metrics->CacheHits.Add();
      return platform::THttpClientResponse{204, "HTTP/1.1 204 No Content", "", ""};
    }
    metrics->CacheMisses.Add();
    platform::THttpClientResponse answer = confirmation(ACall);
    if (answer.Status == 204) cache->Remember(std::move(key), jwt::Expiry(authorization));
    return answer;
  };
}

}  // namespace vorn
