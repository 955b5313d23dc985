#include "Db.Physical.h"

#include "Db.SqlText.h"
#include "Text.h"

#include <vector>

namespace vorn::platform {

using namespace Firebird;

namespace {

constexpr std::size_t KStatementCacheSize = 64;
constexpr int KConnectTimeoutSeconds = 15;
constexpr int KLockTimeoutSeconds = 30;

}  // namespace

std::string ParamValue(const TConnectionParams& AParams, std::string_view AKey) {
  for (const auto& [Key, Value] : AParams)
    if (SameText(Key, AKey)) return Value;
  return "";
}

std::string TConnectionDefinition::Param(std::string_view AKey) const {
  return ParamValue(Params, AKey);
}

TAttachOptions TAttachOptions::FromParams(const TConnectionParams& AParams) {
  TAttachOptions Options;
  const auto Server = std::string(Trim(ParamValue(AParams, "Server")));
  const auto Port = std::string(Trim(ParamValue(AParams, "Port")));
  const auto Database = ParamValue(AParams, "Database");
  if (Server.empty())
    Options.Database = Database;  // embedded access to a local file
  else
    Options.Database = Server + (Port.empty() ? "" : "/" + Port) + ":" + Database;
  Options.User = ParamValue(AParams, "User_Name");
  Options.Password = ParamValue(AParams, "Password");
  Options.Charset = TCharset::FromName(std::string(Trim(ParamValue(AParams, "CharacterSet"))));
  const auto Dialect = std::string(Trim(ParamValue(AParams, "SQLDialect")));
  if (!Dialect.empty()) Options.Dialect = std::stoi(Dialect);
  const auto ForcedWrites = std::string(Trim(ParamValue(AParams, "ForcedWrites")));
  if (!ForcedWrites.empty()) Options.ForcedWrites = SameText(ForcedWrites, "True") ? 1 : 0;
  return Options;
}

TPhysicalConnection::TPhysicalConnection(const TAttachOptions& AOptions)
    : FCharset(AOptions.Charset), FDialect(AOptions.Dialect) {
  auto& Client = TFbClient::Instance();
  TFbStatus Status;
  TFbHandle<IXpbBuilder> Dpb(Client.Util()->getXpbBuilder(&Status, IXpbBuilder::DPB, nullptr, 0));
  if (!AOptions.User.empty()) Dpb->insertString(&Status, isc_dpb_user_name, AOptions.User.c_str());
  if (!AOptions.Password.empty())
    Dpb->insertString(&Status, isc_dpb_password, AOptions.Password.c_str());
  Dpb->insertString(&Status, isc_dpb_lc_ctype, FCharset.Name().c_str());
  Dpb->insertInt(&Status, isc_dpb_sql_dialect, FDialect);
  Dpb->insertInt(&Status, isc_dpb_connect_timeout, KConnectTimeoutSeconds);
  if (AOptions.ForcedWrites >= 0)
    Dpb->insertInt(&Status, isc_dpb_force_write, AOptions.ForcedWrites);
  FAttachment = TFbHandle<IAttachment>(Client.Provider()->attachDatabase(
      &Status, AOptions.Database.c_str(), Dpb->getBufferLength(&Status), Dpb->getBuffer(&Status)));
  LastUsed = std::chrono::steady_clock::now();
}

TPhysicalConnection::~TPhysicalConnection() {
  FCacheIndex.clear();
  FCache.clear();
  if (Broken && FAttachment) {
    FAttachment.Release()->release();  // nothing to say goodbye to
  }
}

bool TPhysicalConnection::Alive() {
  if (Broken) return false;
  try {
    TFbStatus Status;
    FAttachment->ping(&Status);
    return true;
  } catch (const EDatabaseError&) {
    Broken = true;
    return false;
  }
}

TFbHandle<ITransaction> TPhysicalConnection::StartTransaction(bool AReadOnly) {
  std::vector<unsigned char> Tpb{
      isc_tpb_version3, static_cast<unsigned char>(AReadOnly ? isc_tpb_read : isc_tpb_write),
      isc_tpb_read_committed, isc_tpb_rec_version};
  if (AReadOnly) {
    Tpb.push_back(isc_tpb_nowait);
  } else {
    Tpb.insert(Tpb.end(), {isc_tpb_wait, isc_tpb_lock_timeout, 1,
                           static_cast<unsigned char>(KLockTimeoutSeconds)});
  }
  TFbStatus Status;
  return TFbHandle<ITransaction>(
      FAttachment->startTransaction(&Status, static_cast<unsigned>(Tpb.size()), Tpb.data()));
}

std::shared_ptr<TPreparedStatement> TPhysicalConnection::PrepareNew(const std::string& AText,
                                                                    ITransaction* ATransaction) {
  const auto Wire = FCharset.FromUtf8(AText);
  TFbStatus Status;
  auto Result = std::make_shared<TPreparedStatement>();
  Result->Statement = TFbHandle<IStatement>(
      FAttachment->prepare(&Status, ATransaction, static_cast<unsigned>(Wire.size()), Wire.c_str(),
                           static_cast<unsigned>(FDialect), IStatement::PREPARE_PREFETCH_METADATA));
  Result->Type = Result->Statement->getType(&Status);
  Result->HasCursor = (Result->Statement->getFlags(&Status) & IStatement::FLAG_HAS_CURSOR) != 0;
  Result->Input = TFbHandle<IMessageMetadata>(Result->Statement->getInputMetadata(&Status));
  auto Output = TFbHandle<IMessageMetadata>(Result->Statement->getOutputMetadata(&Status));
  if (Output && Output->getCount(&Status) > 0) Result->Output = std::move(Output);
  return Result;
}

std::shared_ptr<TPreparedStatement> TPhysicalConnection::Prepare(const std::string& AText,
                                                                 ITransaction* ATransaction) {
  const auto It = FCacheIndex.find(AText);
  if (It != FCacheIndex.end()) {
    FCache.splice(FCache.begin(), FCache, It->second);
    // A statement whose cursor is still open elsewhere cannot run twice at once.
    if (It->second->second.use_count() == 1) return It->second->second;
    return PrepareNew(AText, ATransaction);
  }
  auto Prepared = PrepareNew(AText, ATransaction);
  FCache.emplace_front(AText, Prepared);
  FCacheIndex[AText] = FCache.begin();
  if (FCache.size() > KStatementCacheSize) {
    FCacheIndex.erase(FCache.back().first);
    FCache.pop_back();
  }
  return Prepared;
}

}  // namespace vorn::platform
