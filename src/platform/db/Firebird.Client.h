#pragma once
// The Firebird client library, loaded at run time from a file of the caller's choice, a status
// wrapper that raises EDatabaseError, and move-only handles over the client's interfaces.

#include "Db.Error.h"

#include <firebird/Interface.h>

#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace vorn::platform {

// The file of the client library to load: AChosen when given, else "libfbclient.so" beside the
// executable when present, else the system's "libfbclient.so.2".
std::string ClientLibraryFile(const std::string& AChosen = "");

// A loaded Firebird client library and the interfaces every call goes through. Whoever attaches,
// formats an error or frees a client object holds the client it came from; a loaded library is
// never unloaded (its threads outlive any unload point), so clients are shared freely, and loading
// a file that is already loaded shares that library.
class TFbClient {
 public:
  // Throws EDatabaseError when the file cannot be loaded or is not a Firebird client.
  explicit TFbClient(const std::string& ALibraryFile);
  ~TFbClient();
  TFbClient(const TFbClient&) = delete;
  TFbClient& operator=(const TFbClient&) = delete;

  Firebird::IMaster* Master() const { return FMaster; }
  Firebird::IProvider* Provider() const { return FProvider; }
  Firebird::IUtil* Util() const { return FUtil; }
  const std::string& LibraryPath() const { return FLibraryPath; }
  int SqlCode(const intptr_t* AErrors) const;
  // Ends the library's work in this process (fb_shutdown) while the process is whole, not in the
  // library's own handler at exit, which runs once other parts of the process are gone. Nothing
  // goes through the library afterwards; runs once, later calls do nothing.
  void Shutdown() const;

 private:
  std::string FLibraryPath;
  Firebird::IMaster* FMaster = nullptr;
  Firebird::IProvider* FProvider = nullptr;
  Firebird::IUtil* FUtil = nullptr;
  long (*FSqlCode)(const intptr_t*) = nullptr;
  mutable std::once_flag FShutdown;
};

// Loads a client on first use from the file chosen before that (ClientLibraryFile); later calls
// share it. A load that fails is tried again at the next use.
class TFbClientLoader {
 public:
  // Only effective before the first Client().
  void UseLibrary(const std::string& APath);
  std::shared_ptr<const TFbClient> Client();
  // The client when one was loaded, else nullptr.
  std::shared_ptr<const TFbClient> Loaded();

 private:
  std::mutex FLock;
  std::string FChosen;
  std::shared_ptr<const TFbClient> FClient;
};

// Status of one client call sequence; a call that fails raises EDatabaseError with the client's
// formatted message, the primary error code and whether the connection is lost.
class TFbStatus : public Firebird::BaseStatusWrapper<TFbStatus> {
 public:
  explicit TFbStatus(const TFbClient& AClient);
  ~TFbStatus();
  TFbStatus(const TFbStatus&) = delete;
  TFbStatus& operator=(const TFbStatus&) = delete;
  static void checkException(TFbStatus* AStatus);

 private:
  const TFbClient& FClient;
};

EDatabaseError ErrorFromStatus(const TFbClient& AClient, Firebird::IStatus* AStatus);

// Ends the life of a client object: detach, rollback, free or close. On failure the interface is
// released anyway, so nothing leaks, and the answer is false.
bool FbFinish(const TFbClient& AClient, Firebird::IAttachment* AItem);
bool FbFinish(const TFbClient& AClient, Firebird::ITransaction* AItem);
bool FbFinish(const TFbClient& AClient, Firebird::IStatement* AItem);
bool FbFinish(const TFbClient& AClient, Firebird::IResultSet* AItem);
bool FbFinish(const TFbClient& AClient, Firebird::IBlob* AItem);
bool FbFinish(const TFbClient& AClient, Firebird::IMessageMetadata* AItem);
bool FbFinish(const TFbClient& AClient, Firebird::IMetadataBuilder* AItem);
bool FbFinish(const TFbClient& AClient, Firebird::IXpbBuilder* AItem);

// Move-only owner of one client object, ended (FbFinish) through the client it came from, which
// must outlive the handle.

template <typename I>
class TFbHandle {
 public:
  TFbHandle() = default;
  // AFinishFailed, when given, is set when ending the object fails (a rollback that did not
  // happen leaves the transaction open on its attachment); it must outlive the handle.
  TFbHandle(const TFbClient& AClient, I* AItem, bool* AFinishFailed = nullptr)
      : FClient(&AClient), FItem(AItem), FFinishFailed(AFinishFailed) {}
  TFbHandle(TFbHandle&& AOther) noexcept
      : FClient(AOther.FClient),
        FItem(std::exchange(AOther.FItem, nullptr)),
        FFinishFailed(std::exchange(AOther.FFinishFailed, nullptr)) {}
  TFbHandle& operator=(TFbHandle&& AOther) noexcept {
    if (this != &AOther) {
      Reset();
      FClient = AOther.FClient;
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
    if (FItem && !FbFinish(*FClient, std::exchange(FItem, nullptr)) && FFinishFailed)
      *FFinishFailed = true;
  }

 private:
  const TFbClient* FClient = nullptr;
  I* FItem = nullptr;
  bool* FFinishFailed = nullptr;
};

}  // namespace vorn::platform
