#include "Firebird.Client.h"

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <mutex>
#include <vector>

namespace vorn::platform {

using namespace Firebird;

namespace {

std::mutex GLibraryLock;
std::string GChosenLibrary;

std::string ExecutableDir() {
  std::error_code Ec;
  const auto Exe = std::filesystem::read_symlink("/proc/self/exe", Ec);
  return Ec ? std::string() : Exe.parent_path().string();
}

std::string DefaultLibrary() {
  const auto Dir = ExecutableDir();
  if (!Dir.empty()) {
    const auto Beside = std::filesystem::path(Dir) / "libfbclient.so";
    if (std::filesystem::exists(Beside)) return Beside.string();
  }
  return "libfbclient.so.2";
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

void TFbClient::UseClientLibrary(const std::string& APath) {
  std::lock_guard Lock(GLibraryLock);
  GChosenLibrary = APath;
}

TFbClient& TFbClient::Instance() {
  // Never destroyed: pools that close at process exit still need the client after every
  // other static object is gone.
  static TFbClient* const Client = new TFbClient();
  return *Client;
}

TFbClient::TFbClient() {
  {
    std::lock_guard Lock(GLibraryLock);
    FLibraryPath = GChosenLibrary.empty() ? DefaultLibrary() : GChosenLibrary;
  }
  // The library stays loaded for the life of the process: its threads outlive any unload point.
  void* Library = dlopen(FLibraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!Library)
    throw EDatabaseError("Cannot load the Firebird client library " + FLibraryPath + ": " +
                         dlerror());
  using TGetMaster = IMaster* (*)();
  auto GetMaster = reinterpret_cast<TGetMaster>(dlsym(Library, "fb_get_master_interface"));
  if (!GetMaster)
    throw EDatabaseError("The Firebird client library " + FLibraryPath +
                         " has no fb_get_master_interface");
  FSqlCode = reinterpret_cast<long (*)(const intptr_t*)>(dlsym(Library, "isc_sqlcode"));
  FMaster = GetMaster();
  FProvider = FMaster->getDispatcher();
  FUtil = FMaster->getUtilInterface();
}

int TFbClient::SqlCode(const intptr_t* AErrors) const {
  return FSqlCode ? static_cast<int>(FSqlCode(AErrors)) : 0;
}

TFbStatus::TFbStatus() : BaseStatusWrapper(TFbClient::Instance().Master()->getStatus()) {}

TFbStatus::~TFbStatus() { dispose(); }

void TFbStatus::checkException(TFbStatus* AStatus) {
  if (AStatus->dirty && (AStatus->getState() & IStatus::STATE_ERRORS))
    throw ErrorFromStatus(AStatus->status);
}

EDatabaseError ErrorFromStatus(IStatus* AStatus) {
  auto& Client = TFbClient::Instance();
  std::array<char, 2048> Buffer{};
  Client.Util()->formatStatus(Buffer.data(), static_cast<unsigned>(Buffer.size()), AStatus);
  std::string Message(Buffer.data());
  while (!Message.empty() && (Message.back() == '\n' || Message.back() == ' ')) Message.pop_back();

  const intptr_t* Errors = AStatus->getErrors();
  long Code = 0;
  bool Broken = false;
  // The vector is a list of (argument kind, value) pairs; strings of kind isc_arg_cstring carry
  // a length first.
  for (const intptr_t* P = Errors; *P != isc_arg_end;) {
    const intptr_t Kind = P[0];
    if (Kind == isc_arg_gds) {
      if (Code == 0) Code = static_cast<long>(P[1]);
      Broken = Broken || IsBrokenCode(P[1]);
    }
    P += Kind == isc_arg_cstring ? 3 : 2;
  }
  return EDatabaseError(Message, Code, Client.SqlCode(Errors), Broken);
}

namespace {

// Runs the closing call; when it fails, releases the interface so nothing leaks.
template <typename I, typename F>
void FinishWith(I* AItem, F&& AClose) {
  try {
    TFbStatus Status;
    AClose(Status);
  } catch (...) {
    AItem->release();
  }
}

}  // namespace

void FbFinish(IAttachment* AItem) {
  FinishWith(AItem, [&](TFbStatus& S) { AItem->detach(&S); });
}
void FbFinish(ITransaction* AItem) {
  FinishWith(AItem, [&](TFbStatus& S) { AItem->rollback(&S); });
}
void FbFinish(IStatement* AItem) {
  FinishWith(AItem, [&](TFbStatus& S) { AItem->free(&S); });
}
void FbFinish(IResultSet* AItem) {
  FinishWith(AItem, [&](TFbStatus& S) { AItem->close(&S); });
}
void FbFinish(IBlob* AItem) {
  FinishWith(AItem, [&](TFbStatus& S) { AItem->close(&S); });
}
void FbFinish(IMessageMetadata* AItem) { AItem->release(); }
void FbFinish(IMetadataBuilder* AItem) { AItem->release(); }
void FbFinish(IXpbBuilder* AItem) { AItem->dispose(); }

}  // namespace vorn::platform
