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
  T Value;
  std::memcpy(&Value, AData, sizeof(T));
  return Value;
}

[[noreturn]] void Raise(const FbException& AError) {
  char Message[1024];
  platform::TFbClient::Instance().Util()->formatStatus(Message, sizeof Message, AError.getStatus());
  throw std::runtime_error(Message);
}

}  // namespace

struct TBareFetch::TImpl {
  IMaster* Master = platform::TFbClient::Instance().Master();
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
    for (unsigned I = 0; I < Output->getCount(&Status); ++I)
      Columns.push_back({Output->getType(&Status, I) & ~1u, Output->getOffset(&Status, I),
                         Output->getNullOffset(&Status, I), Output->getScale(&Status, I)});
    Buffer.assign(Output->getMessageLength(&Status), 0);
    Sql = ASql;
  }

  void ReadRow() {
    const unsigned char* Row = Buffer.data();
    for (const auto& Column : Columns) {
      if (Load<std::int16_t>(Row + Column.NullOffset)) continue;
      const unsigned char* Data = Row + Column.Offset;
      unsigned Y, M, D, H, N, S, F;
      switch (Column.Type) {
        case SQL_VARYING:
          Text.assign(reinterpret_cast<const char*>(Data + 2), Load<std::uint16_t>(Data));
          Sink += Text.size();
          break;
        case SQL_SHORT:
          Sink += static_cast<std::uint64_t>(Load<std::int16_t>(Data));
          break;
        case SQL_LONG:
          Sink += static_cast<std::uint64_t>(Load<std::int32_t>(Data));
          break;
        case SQL_INT64:
          Sink += static_cast<std::uint64_t>(Load<std::int64_t>(Data));
          break;
        case SQL_DOUBLE:
          Sink += static_cast<std::uint64_t>(Load<double>(Data));
          break;
        case SQL_TYPE_DATE:
          Util->decodeDate(Load<ISC_DATE>(Data), &Y, &M, &D);
          Sink += D;
          break;
        case SQL_TIMESTAMP: {
          const auto Stamp = Load<ISC_TIMESTAMP>(Data);
          Util->decodeDate(Stamp.timestamp_date, &Y, &M, &D);
          Util->decodeTime(Stamp.timestamp_time, &H, &N, &S, &F);
          Sink += D + F;
          break;
        }
        default:
          Sink += 1;
      }
    }
  }
};

TBareFetch::TBareFetch(const std::string& ADatabase, const std::string& APassword,
                       const std::string& ACharset) try
    : FImpl(std::make_unique<TImpl>()) {
  auto& I = *FImpl;
  IXpbBuilder* Dpb = I.Util->getXpbBuilder(&I.Status, IXpbBuilder::DPB, nullptr, 0);
  Dpb->insertString(&I.Status, isc_dpb_user_name, "SYSDBA");
  Dpb->insertString(&I.Status, isc_dpb_password, APassword.c_str());
  Dpb->insertString(&I.Status, isc_dpb_lc_ctype, ACharset.c_str());
  I.Attachment = platform::TFbClient::Instance().Provider()->attachDatabase(
      &I.Status, ADatabase.c_str(), Dpb->getBufferLength(&I.Status), Dpb->getBuffer(&I.Status));
  Dpb->dispose();
} catch (const FbException& E) {
  Raise(E);
}

TBareFetch::~TBareFetch() {
  auto& I = *FImpl;
  try {
    if (I.Statement) {
      I.Output->release();
      I.Statement->free(&I.Status);
    }
    I.Attachment->detach(&I.Status);
  } catch (const FbException&) {
  }
  I.Status.dispose();
}

long TBareFetch::Run(const std::string& ASql) try {
  auto& I = *FImpl;
  static constexpr unsigned char Tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                          isc_tpb_rec_version, isc_tpb_nowait};
  ITransaction* Transaction = I.Attachment->startTransaction(&I.Status, sizeof Tpb, Tpb);
  if (!I.Statement || ASql != I.Sql) I.Prepare(ASql, Transaction);
  IResultSet* Rows = I.Statement->openCursor(&I.Status, Transaction, nullptr, nullptr, I.Output, 0);
  long Count = 0;
  while (Rows->fetchNext(&I.Status, I.Buffer.data()) == IStatus::RESULT_OK) {
    I.ReadRow();
    ++Count;
  }
  Rows->close(&I.Status);
  Transaction->commit(&I.Status);
  return Count;
} catch (const FbException& E) {
  Raise(E);
}

void TBareFetch::Execute(const std::string& ASql) {
  auto& I = *FImpl;
  try {
    ITransaction* Transaction = I.Attachment->startTransaction(&I.Status, 0, nullptr);
    I.Attachment->execute(&I.Status, Transaction, 0, ASql.c_str(), 3, nullptr, nullptr, nullptr,
                          nullptr);
    Transaction->commit(&I.Status);
  } catch (const FbException& E) {
    Raise(E);
  }
}

}  // namespace vorn::bench
