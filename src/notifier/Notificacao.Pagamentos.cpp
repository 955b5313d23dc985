#include "Notificacao.Pagamentos.h"

#include "DataSet.Factory.h"
#include "Db.Error.h"
#include "Notificacao.SQL.h"
#include "Notificacao.Tramite.h"
#include "Text.h"

namespace vorn {

using platform::TFieldType;

namespace {

// Firebird's codes for a row another transaction holds or has just changed.
constexpr long kIscDeadlock = 335544336;        // "deadlock" (update conflicts come under it)
constexpr long kIscLockConflict = 335544345;    // "lock conflict on no wait transaction"
constexpr long kIscUpdateConflict = 335544451;  // "update conflicts with concurrent update"
constexpr long kIscLockTimeout = 335544510;     // "lock time-out on wait transaction"

bool IsRowConflict(const platform::EDatabaseError& AError) {
  return AError.Code == kIscDeadlock || AError.Code == kIscLockConflict ||
         AError.Code == kIscUpdateConflict || AError.Code == kIscLockTimeout;
}

platform::TQuery& Statement(IDataSetFactory& AFactory, std::string_view ASql) {
  platform::TQuery& query = AFactory.NewQuery();
  query.SQL({std::string(ASql)});
  return query;
}

std::int64_t WholeValue(const platform::TValue& AValue) {
  if (const auto* big = std::get_if<std::int64_t>(&AValue)) return *big;
  if (const auto* small = std::get_if<std::int32_t>(&AValue)) return *small;
  return 0;
}

// Whether the marker column has a row in the system table under ASql's conditions.
bool MarcadorCom(platform::TDbConnection& AConnection, std::string_view ASql) {
  const auto factory = TDataSetFactory::New(&AConnection);
  auto& count = Statement(*factory, ASql);
  count.SetParam("tabela", std::string(notificacao::kTabelaMarcador), TFieldType::ftString);
  count.SetParam("coluna", std::string(notificacao::kColunaMarcador), TFieldType::ftString);
  count.Open();
  return WholeValue(count.FieldValue("qtde")) != 0;
}

void RemoverRestricoes(platform::TDbConnection& AConnection) {
  const auto factory = TDataSetFactory::New(&AConnection);
  AConnection.StartTransaction();
  try {
    for (const auto sql : notificacao::kSqlMarcadorSemRestricoes)
      Statement(*factory, sql).ExecSQL();
    AConnection.Commit();
  } catch (...) {
    try {
      if (AConnection.InTransaction()) AConnection.Rollback();
    } catch (const platform::EDatabaseError&) {
      // the first error is the one that tells
    }
    throw;
  }
}

}  // namespace

bool PrepararMarcador(platform::TDbConnection& AConnection) {
  bool created = false;
  if (!MarcadorCom(AConnection, notificacao::kSqlColunaMarcador)) {
    try {
      const auto factory = TDataSetFactory::New(&AConnection);
      Statement(*factory, notificacao::kSqlCriarMarcador).ExecSQL();
      created = true;
    } catch (const platform::EDatabaseError&) {
      // Another instance may have added it in the meantime; only a column still missing fails.
      if (!MarcadorCom(AConnection, notificacao::kSqlColunaMarcador)) throw;
    }
  }
  if (MarcadorCom(AConnection, notificacao::kSqlMarcadorIncompleto)) {
    try {
      RemoverRestricoes(AConnection);
    } catch (const platform::EDatabaseError&) {
      if (MarcadorCom(AConnection, notificacao::kSqlMarcadorIncompleto)) throw;
    }
  }
  return created;
}

std::vector<TPagamento> PagamentosPendentes(platform::TDbConnection& AConnection) {
  const auto factory = TDataSetFactory::New(&AConnection);
  auto& rows = Statement(*factory, notificacao::kSqlPagamentos);
  std::vector<TPagamento> pagamentos;
  for (rows.Open(); !rows.Eof(); rows.Next()) {
    TPagamento pagamento;
    for (int i = 0; i < rows.FieldCount(); ++i)
      pagamento.Colunas[platform::Lower(rows.Field(i).Name)] = ValueText(rows.Value(i));
    pagamento.Id = WholeValue(rows.FieldValue("pk_rateio_pagamento"));
    pagamento.Processo = pagamento.Colunas["processo_quillexa"];
    pagamentos.push_back(std::move(pagamento));
  }
  return pagamentos;
}

bool ReivindicarPagamento(platform::TDbConnection& AConnection, std::int64_t AId) {
  const auto factory = TDataSetFactory::New(&AConnection);
  auto& claim = Statement(*factory, notificacao::kSqlReivindicarPagamento);
  claim.SetParam("pk_rateio_pagamento", AId, TFieldType::ftLargeint);
  try {
    claim.ExecSQL();
  } catch (const platform::EDatabaseError& e) {
    if (IsRowConflict(e)) return false;
    throw;
  }
  return claim.RowsAffected() == 1;
}

}  // namespace vorn
