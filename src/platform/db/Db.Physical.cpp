/*
 * Attaches to one Firebird database and manages what lives on that attachment: transactions, a
 * cache of prepared statements, a liveness check and cancelling. The constructor attaches, and the
 * destructor ends statements, the read transaction and the attachment in that order. Prepare looks
 * a text up through an index into a list ordered by last use, and turns to PrepareNew when it has
 * no free statement. Broken is shared state: a failed ping or rollback sets it, and Alive then
 * answers false without asking the server.
 */
#include "Db.Physical.h"

#include "Db.SqlText.h"
#include "Text.h"

#include <vector>

namespace vorn::platform {

using namespace Firebird;

namespace {

constexpr std::size_t kStatementCacheSize = 64;
constexpr int kConnectTimeoutSeconds = 15;
constexpr int kLockTimeoutSeconds = 30;

}  // namespace

// Server "db1", port "3051" and database "/data/a.fdb" give "db1/3051:/data/a.fdb". A port without
// a server is ignored, and the database path is passed on untrimmed.
std::string AttachAddress(const TConnectionParams& AParams) {
  const auto server = std::string(Trim(AParams.Server));
  const auto port = std::string(Trim(AParams.Port));
  if (server.empty()) return AParams.Database;
  return server + (port.empty() ? "" : "/" + port) + ":" + AParams.Database;
}

TPhysicalConnection::TPhysicalConnection(std::shared_ptr<const TFbClient> AClient,
                                         const TConnectionParams& AParams)
    : FClient(std::move(AClient)),
      FCharset(TCharset::FromName(Trim(AParams.CharacterSet))),
      FDialect(AParams.Dialect) {
  // AClient was moved into FClient by the initializer list, so from here the client is reached
  // through the member.
  const auto& client = *FClient;
  TFbStatus status(client);
  TFbHandle<IXpbBuilder> dpb(client,
                             client.Util()->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0));
  if (!AParams.User.empty()) dpb->insertString(&status, isc_dpb_user_name, AParams.User.c_str());
  if (!AParams.Password.empty())
    dpb->insertString(&status, isc_dpb_password, AParams.Password.c_str());
  dpb->insertString(&status, isc_dpb_lc_ctype, FCharset.Name().c_str());
  dpb->insertInt(&status, isc_dpb_sql_dialect, FDialect);
  dpb->insertInt(&status, isc_dpb_connect_timeout, kConnectTimeoutSeconds);
  // Left out when unset, so that attaching does not change the write mode stored in the database.
  if (AParams.ForcedWrites)
    dpb->insertInt(&status, isc_dpb_force_write, *AParams.ForcedWrites ? 1 : 0);
  const auto address = AttachAddress(AParams);
  FAttachment = TFbHandle<IAttachment>(
      client,
      client.Provider()->attachDatabase(&status, address.c_str(), dpb->getBufferLength(&status),
                                        dpb->getBuffer(&status)));
  LastUsed = std::chrono::steady_clock::now();
}

// Each object ends with its own call (free, rollback, detach), on a connection the server dropped
// too: there the call fails at once and the client library clears what it holds of the object. An
// object only released stays behind in the library, and its shutdown later locks a mutex that is
// gone ("pthread_mutex_lock failed" in the Firebird log).
TPhysicalConnection::~TPhysicalConnection() {
  // The index holds iterators into FCache, so it goes first; statements and the transaction then
  // end while their attachment still exists.
  FCacheIndex.clear();
  FCache.clear();
  FReadTransaction.Reset();
  FAttachment.Reset();
}

bool TPhysicalConnection::Alive() {
  if (Broken) return false;
  try {
    TFbStatus status(*FClient);
    FAttachment->ping(&status);
    return true;
  } catch (const EDatabaseError&) {
    Broken = true;
    return false;
  }
}

TFbHandle<ITransaction> TPhysicalConnection::StartTransaction(bool AReadOnly,
                                                              TIsolation AIsolation) {
  std::vector<unsigned char> tpb{
      isc_tpb_version3, static_cast<unsigned char>(AReadOnly ? isc_tpb_read : isc_tpb_write)};
  if (!AReadOnly && AIsolation == TIsolation::Snapshot)
    tpb.push_back(isc_tpb_concurrency);
  else
    tpb.insert(tpb.end(), {isc_tpb_read_committed, isc_tpb_rec_version});
  if (AReadOnly) {
    tpb.push_back(isc_tpb_nowait);
  } else {
    // The lock timeout is written as a length byte of 1 and one value byte, so kLockTimeoutSeconds
    // has to stay at 255 or below: 300 would be cut to 44. Read-only transactions take the nowait
    // branch and carry no timeout.
    tpb.insert(tpb.end(), {isc_tpb_wait, isc_tpb_lock_timeout, 1,
                           static_cast<unsigned char>(kLockTimeoutSeconds)});
  }
  TFbStatus status(*FClient);
  // A transaction whose rollback fails may still be open on the server: the attachment is then
  // not fit to go back to the pool.
  return TFbHandle<ITransaction>(
      *FClient,
      FAttachment->startTransaction(&status, static_cast<unsigned>(tpb.size()), tpb.data()),
      &Broken);
}

ITransaction* TPhysicalConnection::ReadTransaction() {
  if (!FReadTransaction) {
    FReadTransaction = StartTransaction(true);
    FReadStarted = std::chrono::steady_clock::now();
  }
  return FReadTransaction.Get();
}

void TPhysicalConnection::EndReadTransaction() {
  FReadTransaction.Reset();
}

void TPhysicalConnection::AgeReadTransaction(std::chrono::steady_clock::duration AMaxAge) {
  if (FReadTransaction && std::chrono::steady_clock::now() - FReadStarted >= AMaxAge)
    EndReadTransaction();
}

void TPhysicalConnection::CancelOperation() {
  try {
    TFbStatus status(*FClient);
    FAttachment->cancelOperation(&status, fb_cancel_raise);
  } catch (const EDatabaseError&) {
    // Nothing running, or the attachment is gone: there is nothing left to stop.
  }
}

std::shared_ptr<TPreparedStatement> TPhysicalConnection::PrepareNew(const std::string& AText,
                                                                    ITransaction* ATransaction) {
  const auto wire = FCharset.FromUtf8(AText);
  TFbStatus status(*FClient);
  auto result = std::make_shared<TPreparedStatement>();
  result->Statement = TFbHandle<IStatement>(
      *FClient,
      FAttachment->prepare(&status, ATransaction, static_cast<unsigned>(wire.size()), wire.c_str(),
                           static_cast<unsigned>(FDialect), IStatement::PREPARE_PREFETCH_METADATA));
  result->Type = result->Statement->getType(&status);
  result->HasCursor = (result->Statement->getFlags(&status) & IStatement::FLAG_HAS_CURSOR) != 0;
  result->Input =
      TFbHandle<IMessageMetadata>(*FClient, result->Statement->getInputMetadata(&status));
  auto output =
      TFbHandle<IMessageMetadata>(*FClient, result->Statement->getOutputMetadata(&status));
  // Metadata without columns is dropped, so an empty Output is enough to tell that the statement
  // returns nothing.
  if (output && output->getCount(&status) > 0) result->Output = std::move(output);
  result->InputColumns = DescribeColumns(*FClient, result->Input.Get());
  result->OutputColumns = DescribeColumns(*FClient, result->Output.Get());
  return result;
}

std::shared_ptr<TPreparedStatement> TPhysicalConnection::Prepare(const std::string& AText,
                                                                 ITransaction* ATransaction) {
  const auto it = FCacheIndex.find(AText);
  if (it != FCacheIndex.end()) {
    // splice moves the list node without copying it, so the iterator kept in FCacheIndex stays
    // valid.
    FCache.splice(FCache.begin(), FCache, it->second);
    // A statement whose cursor is still open elsewhere cannot run twice at once.
    if (it->second->second.use_count() == 1) return it->second->second;
    // This second statement for the same text stays out of the cache and is freed when its last
    // holder lets go.
    return PrepareNew(AText, ATransaction);
  }
  auto prepared = PrepareNew(AText, ATransaction);
  FCache.emplace_front(AText, prepared);
  FCacheIndex[AText] = FCache.begin();
  // The 65th statement pushes out the least recently used one. Its index entry goes first, because
  // the key is read from the node that pop_back destroys; a caller still holding the statement
  // keeps it alive through the shared_ptr.
  if (FCache.size() > kStatementCacheSize) {
    FCacheIndex.erase(FCache.back().first);
    FCache.pop_back();
  }
  return prepared;
}

}  // namespace vorn::platform
