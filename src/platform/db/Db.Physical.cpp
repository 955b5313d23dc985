#include "Db.Physical.h"

#include "Db.SqlText.h"

#include <vector>

namespace vorn::platform {

using namespace Firebird;

namespace {

constexpr std::size_t KStatementCacheSize = 64;
constexpr int KConnectTimeoutSeconds = 15;
constexpr int KLockTimeoutSeconds = 30;

std::string Trim(std::string AText) {
  const auto First = AText.find_first_not_of(" \t\r\n");
  if (First == std::string::npos) return "";
  const auto Last = AText.find_last_not_of(" \t\r\n");
  return AText.substr(First, Last - First + 1);
}

}  // namespace

std::string ParamValue(const TConnectionParams& AParams, std::string_view AKey) {
  for (const auto& [Key, Value] : AParams)
    if (SameName(Key, AKey)) return Value;
  return "";
}

std::string TConnectionDefinition::Param(std::string_view AKey) const {
  return ParamValue(Params, AKey);
}

TConnectionSpec TConnectionSpec::FromParams(const TConnectionParams& AParams) {
  TConnectionSpec Spec;
  const auto Server = Trim(ParamValue(AParams, "Server"));
  const auto Port = Trim(ParamValue(AParams, "Port"));
  const auto Database = ParamValue(AParams, "Database");
  if (Server.empty())
    Spec.Database = Database;  // embedded access to a local file
  else
    Spec.Database = Server + (Port.empty() ? "" : "/" + Port) + ":" + Database;
  Spec.User = ParamValue(AParams, "User_Name");
  Spec.Password = ParamValue(AParams, "Password");
  Spec.Charset = TCharset::FromName(Trim(ParamValue(AParams, "CharacterSet")));
  const auto Dialect = Trim(ParamValue(AParams, "SQLDialect"));
  if (!Dialect.empty()) Spec.Dialect = std::stoi(Dialect);
  return Spec;
}

TPhysicalConnection::TPhysicalConnection(const TConnectionSpec& ASpec)
    : FCharset(ASpec.Charset), FDialect(ASpec.Dialect) {
  auto& Client = TFbClient::Instance();
  TFbStatus Status;
  TFbHandle<IXpbBuilder> Dpb(Client.Util()->getXpbBuilder(&Status, IXpbBuilder::DPB, nullptr, 0));
  if (!ASpec.User.empty()) Dpb->insertString(&Status, isc_dpb_user_name, ASpec.User.c_str());
  if (!ASpec.Password.empty())
    Dpb->insertString(&Status, isc_dpb_password, ASpec.Password.c_str());
  Dpb->insertString(&Status, isc_dpb_lc_ctype, FCharset.Name().c_str());
  Dpb->insertInt(&Status, isc_dpb_sql_dialect, FDialect);
  Dpb->insertInt(&Status, isc_dpb_connect_timeout, KConnectTimeoutSeconds);
  FAttachment = TFbHandle<IAttachment>(Client.Provider()->attachDatabase(
      &Status, ASpec.Database.c_str(), Dpb->getBufferLength(&Status), Dpb->getBuffer(&Status)));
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
  std::vector<unsigned char> Tpb{isc_tpb_version3,       static_cast<unsigned char>(AReadOnly ? isc_tpb_read : isc_tpb_write),
                                 isc_tpb_read_committed, isc_tpb_rec_version};
  if (AReadOnly) {
    Tpb.push_back(isc_tpb_nowait);
  } else {
    Tpb.insert(Tpb.end(), {isc_tpb_wait, isc_tpb_lock_timeout, 1,
                           static_cast<unsigned char>(KLockTimeoutSeconds)});
  }
  TFbStatus Status;
  return TFbHandle<ITransaction>(FAttachment->startTransaction(
      &Status, static_cast<unsigned>(Tpb.size()), Tpb.data()));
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
