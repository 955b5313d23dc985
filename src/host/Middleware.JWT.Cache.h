#pragma once
// Confirmations of the authentication service remembered for a few seconds, so that a client
// sending the same token again and again is not confirmed at every request. Only a confirmation
// (204) is remembered, never a refusal or a failure, and never beyond the token's own "exp". The
// entries are bounded in number and in the bytes of their keys; when either bound is reached the
// oldest entry goes first. Safe to use from many request workers at once.

#include "Host.Metrics.h"
#include "Middleware.JWT.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vorn {

class TConfirmationCache {
 public:
  using TTime = std::chrono::system_clock::time_point;
  using TClock = std::function<TTime()>;

  static constexpr std::size_t kMaxEntries = 10'000;
  static constexpr std::size_t kMaxKeyBytes = 16u << 20;

  // Entries last AWindow (more than zero) at most; AClock tells the time.
  explicit TConfirmationCache(std::chrono::seconds AWindow, std::size_t AMaxEntries = kMaxEntries,
                              std::size_t AMaxKeyBytes = kMaxKeyBytes,
                              TClock AClock = &std::chrono::system_clock::now);
  TConfirmationCache(const TConfirmationCache&) = delete;
  TConfirmationCache& operator=(const TConfirmationCache&) = delete;

  // True when AKey is remembered and its time has not run out; an entry whose time ran out goes.
  bool Confirmed(std::string_view AKey);
  // Remembers AKey for the window, or until AExpiry when that comes first; nothing when AExpiry
  // has passed or AKey alone is over the byte bound. Remembering a key again starts it afresh.
  void Remember(std::string AKey, std::optional<TTime> AExpiry);

  std::size_t Size() const;
  std::size_t KeyBytes() const;

 private:
  struct TEntry {
    std::string Key;
    TTime Until;
  };
  using TOrder = std::list<TEntry>;

  void Erase(TOrder::iterator AEntry);  // FLock held

  const std::chrono::seconds FWindow;
  const std::size_t FMaxEntries;
  const std::size_t FMaxKeyBytes;
  const TClock FClock;

  mutable std::mutex FLock;
  TOrder FOrder;  // oldest first; the index's keys view the entries' keys
  std::unordered_map<std::string_view, TOrder::iterator> FIndex;
  std::size_t FKeyBytes = 0;
};

// AConfirmation with ACache in front. A call whose URL and Authorization header ACache holds is
// answered 204 without going out; any other is made, and its 204 remembered, until the token's
// "exp" when that comes before the window ends. Hits and misses count in AMetrics.
TTokenConfirmation CachedConfirmation(std::shared_ptr<TConfirmationCache> ACache,
                                      std::shared_ptr<TAuthMetrics> AMetrics,
                                      TTokenConfirmation AConfirmation);

}  // namespace vorn
