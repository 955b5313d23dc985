/*
 * Loads the Firebird client with dlopen, fetches its interfaces and turns its status vectors into
 * EDatabaseError. A TFbStatus goes into each interface call; when the call leaves errors,
 * checkException throws what ErrorFromStatus builds from them. The loader creates one client under
 * a lock and hands out shared pointers to it. The FbFinish overloads are the last step of a
 * handle's life and answer false instead of throwing.
 */
#include "Firebird.Client.h"

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <vector>

namespace vorn::platform {

using namespace Firebird;

namespace {

// An unreadable link gives an empty string, which makes ClientLibraryFile skip the look beside the
// executable.
std::string ExecutableDir() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string();
}

// Codes that mean the attachment cannot be used any more.
bool IsBrokenCode(intptr_t ACode) {
  switch (ACode) {
    case isc_network_error:
    case isc_net_read_err:
    case isc_net_write_err:
    case isc_lost_db_connection:
    case isc_conn_lost:
    case isc_shutdown:
    case isc_att_shutdown:
    case isc_bad_db_handle:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string ClientLibraryFile(const std::string& AChosen) {
  if (!AChosen.empty()) return AChosen;
  const auto dir = ExecutableDir();
  if (!dir.empty()) {
    const auto beside = std::filesystem::path(dir) / "libfbclient.so";
    if (std::filesystem::exists(beside)) return beside.string();
  }
  // A bare name without a slash makes dlopen search the system's library paths.
  return "libfbclient.so.2";
}

TFbClient::TFbClient(const std::string& ALibraryFile) : FLibraryPath(ALibraryFile) {
  // Never closed: the library's threads outlive any unload point.
  void* library = dlopen(FLibraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library)
    throw EDatabaseError("Cannot load the Firebird client library " + FLibraryPath + ": " +
                         dlerror());
  using TGetMaster = IMaster* (*)();
  auto getMaster = reinterpret_cast<TGetMaster>(dlsym(library, "fb_get_master_interface"));
  if (!getMaster)
    throw EDatabaseError("The Firebird client library " + FLibraryPath +
                         " has no fb_get_master_interface");
  // This entry is optional: when it is absent the pointer stays null and SqlCode answers 0.
  FSqlCode = reinterpret_cast<long (*)(const intptr_t*)>(dlsym(library, "isc_sqlcode"));
  FMaster = getMaster();
  FProvider = FMaster->getDispatcher();
  FUtil = FMaster->getUtilInterface();
}

// Only the provider is reference counted; the master and utility interfaces are not, so they need
// no release.
TFbClient::~TFbClient() {
  FProvider->release();
}

void TFbClient::Shutdown() const {
  // The catch sits inside the lambda because an exception leaving it would keep the flag unset,
  // and the next call would run the shutdown again.
  std::call_once(FShutdown, [this] {
    try {
      TFbStatus status(*this);
      FProvider->shutdown(&status, 0, fb_shutrsn_app_stopped);
    } catch (const EDatabaseError&) {
      // What the library could not end ends with the process.
    }
  });
}

int TFbClient::SqlCode(const intptr_t* AErrors) const {
  return FSqlCode ? static_cast<int>(FSqlCode(AErrors)) : 0;
}

void TFbClientLoader::UseLibrary(const std::string& APath) {
  std::lock_guard lock(FLock);
  FChosen = APath;
}

std::shared_ptr<const TFbClient> TFbClientLoader::Client() {
  std::lock_guard lock(FLock);
  // The lock is held during the load, so threads arriving together wait and share one client.
  // FClient is assigned only after construction succeeds, which is what makes a retry possible.
  if (!FClient) FClient = std::make_shared<const TFbClient>(ClientLibraryFile(FChosen));
  return FClient;
}

std::shared_ptr<const TFbClient> TFbClientLoader::Loaded() {
  std::lock_guard lock(FLock);
  return FClient;
}

TFbStatus::TFbStatus(const TFbClient& AClient)
    : BaseStatusWrapper(AClient.Master()->getStatus()), FClient(AClient) {}

TFbStatus::~TFbStatus() {
  dispose();
}

void TFbStatus::checkException(TFbStatus* AStatus) {
  // Only the error state throws; a status that carries just warnings passes.
  if (AStatus->dirty && (AStatus->getState() & IStatus::STATE_ERRORS))
    throw ErrorFromStatus(AStatus->FClient, AStatus->status);
}

EDatabaseError ErrorFromStatus(const TFbClient& AClient, IStatus* AStatus) {
  std::array<char, 2048> buffer{};
  AClient.Util()->formatStatus(buffer.data(), static_cast<unsigned>(buffer.size()), AStatus);
  std::string message(buffer.data());
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();

  const intptr_t* errors = AStatus->getErrors();
  long code = 0;
  bool broken = false;
  bool notOpened = false;
  bool conflict = false;
  bool stillHeld = false;  // the other transaction has not finished: waited in vain, or no wait
  // The vector is a list of (argument kind, value) pairs; strings of kind isc_arg_cstring carry
  // a length first.
  for (const intptr_t* p = errors; *p != isc_arg_end;) {
    const intptr_t kind = p[0];
    if (kind == isc_arg_gds) {
      // The first code becomes the primary one, while the flags gather over the whole vector:
      // isc_deadlock followed by isc_update_conflict gives the deadlock code with conflict set.
      if (code == 0) code = static_cast<long>(p[1]);
      broken = broken || IsBrokenCode(p[1]);
      notOpened = notOpened || p[1] == isc_io_open_err;
      conflict = conflict || p[1] == isc_update_conflict;
      stillHeld = stillHeld || p[1] == isc_lock_timeout || p[1] == isc_lock_conflict;
    }
    // A counted string takes three slots (kind, length, pointer); stepping by two would read its
    // pointer as the next kind.
    p += kind == isc_arg_cstring ? 3 : 2;
  }
  EDatabaseError error(message, code, AClient.SqlCode(errors), broken);
  error.FileNotOpened = notOpened;
  error.UpdateConflict = conflict && !stillHeld;
  return error;
}

namespace {

// Runs the closing call; when it fails, releases the interface so nothing leaks.
template <typename I, typename F>
bool FinishWith(const TFbClient& AClient, I* AItem, F&& AClose) {
  // On success the closing call itself consumes the reference, so release belongs to the failure
  // path alone. Nothing may escape, since TFbHandle gets here from its destructor.
  try {
    TFbStatus status(AClient);
    AClose(status);
    return true;
  } catch (...) {
    AItem->release();
    return false;
  }
}

}  // namespace

bool FbFinish(const TFbClient& AClient, IAttachment* AItem) {
  return FinishWith(AClient, AItem, [&](TFbStatus& s) { AItem->detach(&s); });
}
// A transaction handle dropped without a commit therefore undoes its work.
bool FbFinish(const TFbClient& AClient, ITransaction* AItem) {
  return FinishWith(AClient, AItem, [&](TFbStatus& s) { AItem->rollback(&s); });
}
bool FbFinish(const TFbClient& AClient, IStatement* AItem) {
  return FinishWith(AClient, AItem, [&](TFbStatus& s) { AItem->free(&s); });
}
bool FbFinish(const TFbClient& AClient, IResultSet* AItem) {
  return FinishWith(AClient, AItem, [&](TFbStatus& s) { AItem->close(&s); });
}
bool FbFinish(const TFbClient& AClient, IBlob* AItem) {
  return FinishWith(AClient, AItem, [&](TFbStatus& s) { AItem->close(&s); });
}
bool FbFinish(const TFbClient&, IMessageMetadata* AItem) {
  AItem->release();
  return true;
}
bool FbFinish(const TFbClient&, IMetadataBuilder* AItem) {
  AItem->release();
  return true;
}
// This builder is disposable, not reference counted, hence dispose where the two above use
// release.
bool FbFinish(const TFbClient&, IXpbBuilder* AItem) {
  AItem->dispose();
  return true;
}

}  // namespace vorn::platform
