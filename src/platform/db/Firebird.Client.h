#pragma once
// The Firebird client library, loaded at run time, a status wrapper that raises EDatabaseError,
// and move-only handles over the client's interfaces.

#include "Db.Error.h"

#include <firebird/Interface.h>

#include <string>
#include <utility>

namespace vorn::platform {

// The client library of the process. Loaded on first use: the file set by UseClientLibrary, else
// "libfbclient.so" beside the executable when present, else the system's "libfbclient.so.2".
class TFbClient {
 public:
  static TFbClient& Instance();
  // Chooses the library file; only effective before the first connection of the process.
  static void UseClientLibrary(const std::string& APath);

  Firebird::IMaster* Master() const { return FMaster; }
  Firebird::IProvider* Provider() const { return FProvider; }
  Firebird::IUtil* Util() const { return FUtil; }
  const std::string& LibraryPath() const { return FLibraryPath; }
  int SqlCode(const intptr_t* AErrors) const;

 private:
  TFbClient();
  std::string FLibraryPath;
  Firebird::IMaster* FMaster = nullptr;
  Firebird::IProvider* FProvider = nullptr;
  Firebird::IUtil* FUtil = nullptr;
  long (*FSqlCode)(const intptr_t*) = nullptr;
};

// Status of one client call sequence; a call that fails raises EDatabaseError with the client's
// formatted message, the primary error code and whether the connection is lost.
class TFbStatus : public Firebird::BaseStatusWrapper<TFbStatus> {
 public:
  TFbStatus();
  ~TFbStatus();
  TFbStatus(const TFbStatus&) = delete;
  TFbStatus& operator=(const TFbStatus&) = delete;
  static void checkException(TFbStatus* AStatus);
};

EDatabaseError ErrorFromStatus(Firebird::IStatus* AStatus);

// Ends the life of a client object: detach, rollback, free or close. On failure the interface is
// released anyway, so nothing leaks, and the answer is false.
bool FbFinish(Firebird::IAttachment* AItem);
bool FbFinish(Firebird::ITransaction* AItem);
bool FbFinish(Firebird::IStatement* AItem);
bool FbFinish(Firebird::IResultSet* AItem);
bool FbFinish(Firebird::IBlob* AItem);
bool FbFinish(Firebird::IMessageMetadata* AItem);
bool FbFinish(Firebird::IMetadataBuilder* AItem);
bool FbFinish(Firebird::IXpbBuilder* AItem);

template <typename I>
class TFbHandle {
 public:
  TFbHandle() = default;
  explicit TFbHandle(I* AItem) : FItem(AItem) {}
  // AFinishFailed is set when ending the object fails (a rollback that did not happen leaves the
  // transaction open on its attachment); it must outlive the handle.
  TFbHandle(I* AItem, bool* AFinishFailed) : FItem(AItem), FFinishFailed(AFinishFailed) {}
  TFbHandle(TFbHandle&& AOther) noexcept
      : FItem(std::exchange(AOther.FItem, nullptr)),
        FFinishFailed(std::exchange(AOther.FFinishFailed, nullptr)) {}
  TFbHandle& operator=(TFbHandle&& AOther) noexcept {
    if (this != &AOther) {
      Reset();
      FItem = std::exchange(AOther.FItem, nullptr);
      FFinishFailed = std::exchange(AOther.FFinishFailed, nullptr);
    }
    return *this;
  }
  TFbHandle(const TFbHandle&) = delete;
  TFbHandle& operator=(const TFbHandle&) = delete;
  ~TFbHandle() { Reset(); }

  I* Get() const { return FItem; }
  I* operator->() const { return FItem; }
  explicit operator bool() const { return FItem != nullptr; }
  // Gives up ownership: the caller's call (commit, detach, ...) has ended the object's life.
  I* Release() { return std::exchange(FItem, nullptr); }
  void Reset() {
    if (FItem && !FbFinish(std::exchange(FItem, nullptr)) && FFinishFailed) *FFinishFailed = true;
  }

 private:
  I* FItem = nullptr;
  bool* FFinishFailed = nullptr;
};

}  // namespace vorn::platform
