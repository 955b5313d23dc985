#include "BareFetch.h"

#include "Firebird.Client.h"

#include <firebird/Interface.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace vorn::bench {

using namespace Firebird;

namespace {

struct TColumn {
  unsigned Type, Offset, NullOffset;
  int Scale;
};

template <typename T>
T Load(const unsigned char* AData) {
  T value;
  std::memcpy(&value, AData, sizeof(T));
  return value;
}

[[noreturn]] void Raise(const platform::TFbClient& AClient, const FbException& AError) {
  char message[1024];
  AClient.Util()->formatStatus(message, sizeof message, AError.getStatus());
  throw std::runtime_error(message);
}

}  // namespace

struct TBareFetch::TImpl {
  const platform::TFbClient Client{platform::ClientLibraryFile()};
  IMaster* Master = Client.Master();
  IUtil* Util = Master->getUtilInterface();
  ThrowStatusWrapper Status{Master->getStatus()};
  IAttachment* Attachment = nullptr;
  IStatement* Statement = nullptr;
  IMessageMetadata* Output = nullptr;
  std::string Sql;
  std::vector<TColumn> Columns;
  std::vector<unsigned char> Buffer;
  std::string Text;        // the text column being read
  std::uint64_t Sink = 0;  // keeps the reads from being optimised away

  void Prepare(const std::string& ASql, ITransaction* ATransaction) {
    if (Statement) {
      Output->release();
      Statement->free(&Status);
    }
    Statement = Attachment->prepare(&Status, ATransaction, 0, ASql.c_str(), 3,
                                    IStatement::PREPARE_PREFETCH_METADATA);
    Output = Statement->getOutputMetadata(&Status);
    Columns.clear();
    for (unsigned i = 0; i < Output->getCount(&Status); ++i)
      Columns.push_back({Output->getType(&Status, i) & ~1u, Output->getOffset(&Status, i),
                         Output->getNullOffset(&Status, i), Output->getScale(&Status, i)});
    Buffer.assign(Output->getMessageLength(&Status), 0);
    Sql = ASql;
  }

  void ReadRow() {
    const unsigned char* row = Buffer.data();
    for (const auto& column : Columns) {
      if (Load<std::int16_t>(row + column.NullOffset)) continue;
      const unsigned char* data = row + column.Offset;
      unsigned y, m, d, h, n, s, f;
      switch (column.Type) {
        case SQL_VARYING:
          Text.assign(reinterpret_cast<const char*>(data + 2), Load<std::uint16_t>(data));
          Sink += Text.size();
          break;
        case SQL_SHORT:
          Sink += static_cast<std::uint64_t>(Load<std::int16_t>(data));
          break;
        case SQL_LONG:
          Sink += static_cast<std::uint64_t>(Load<std::int32_t>(data));
          break;
        case SQL_INT64:
          Sink += static_cast<std::uint64_t>(Load<std::int64_t>(data));
          break;
        case SQL_DOUBLE:
          Sink += static_cast<std::uint64_t>(Load<double>(data));
          break;
        case SQL_TYPE_DATE:
          Util->decodeDate(Load<ISC_DATE>(data), &y, &m, &d);
          Sink += d;
          break;
        case SQL_TIMESTAMP: {
          const auto stamp = Load<ISC_TIMESTAMP>(data);
          Util->decodeDate(stamp.timestamp_date, &y, &m, &d);
          Util->decodeTime(stamp.timestamp_time, &h, &n, &s, &f);
          Sink += d + f;
          break;
        }
        default:
          Sink += 1;
      }
    }
  }
};

TBareFetch::TBareFetch(const std::string& ADatabase, const std::string& APassword,
                       const std::string& ACharset)
    : FImpl(std::make_unique<TImpl>()) {
  auto& impl = *FImpl;
  try {
    IXpbBuilder* dpb = impl.Util->getXpbBuilder(&impl.Status, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&impl.Status, isc_dpb_user_name, "SYSDBA");
    dpb->insertString(&impl.Status, isc_dpb_password, APassword.c_str());
    dpb->insertString(&impl.Status, isc_dpb_lc_ctype, ACharset.c_str());
    impl.Attachment = impl.Client.Provider()->attachDatabase(&impl.Status, ADatabase.c_str(),
                                                             dpb->getBufferLength(&impl.Status),
                                                             dpb->getBuffer(&impl.Status));
    dpb->dispose();
  } catch (const FbException& e) {
    Raise(impl.Client, e);
  }
}

TBareFetch::~TBareFetch() {
  auto& impl = *FImpl;
  try {
    if (impl.Statement) {
      impl.Output->release();
      impl.Statement->free(&impl.Status);
    }
    impl.Attachment->detach(&impl.Status);
  } catch (const FbException&) {
  }
  impl.Status.dispose();
}

long TBareFetch::Run(const std::string& ASql) try {
  auto& impl = *FImpl;
  static constexpr unsigned char kTpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                           isc_tpb_rec_version, isc_tpb_nowait};
  ITransaction* transaction = impl.Attachment->startTransaction(&impl.Status, sizeof kTpb, kTpb);
  if (!impl.Statement || ASql != impl.Sql) impl.Prepare(ASql, transaction);
  IResultSet* rows =
      impl.Statement->openCursor(&impl.Status, transaction, nullptr, nullptr, impl.Output, 0);
  long count = 0;
  while (rows->fetchNext(&impl.Status, impl.Buffer.data()) == IStatus::RESULT_OK) {
    impl.ReadRow();
    ++count;
  }
  rows->close(&impl.Status);
  transaction->commit(&impl.Status);
  return count;
} catch (const FbException& e) {
  Raise(FImpl->Client, e);
}

void TBareFetch::Execute(const std::string& ASql) {
  auto& impl = *FImpl;
  try {
    ITransaction* transaction = impl.Attachment->startTransaction(&impl.Status, 0, nullptr);
    impl.Attachment->execute(&impl.Status, transaction, 0, ASql.c_str(), 3, nullptr, nullptr,
                             nullptr, nullptr);
    transaction->commit(&impl.Status);
  } catch (const FbException& e) {
    Raise(impl.Client, e);
  }
}

}  // namespace vorn::bench
