/*
 * Keeps the database side of the notifier: the marker column, the list of pending payments and the
 * claim on each. PrepararMarcador has to run first on a connection, as Work does, so that the
 * column is there for the claims. PagamentosPendentes then reads the whole list into memory, and
 * ReivindicarPagamento is called for one payment at a time. Races with other instances are
 * expected, and are settled by looking at the database again or by giving up the row.
 */
#include "Notificacao.Pagamentos.h"

#include "Db.Cursor.h"
#include "Db.Error.h"
#include "Notificacao.SQL.h"
#include "Notificacao.Tramite.h"
#include "Text.h"

#include <utility>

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

platform::TCursorSpec Rows(std::string_view ASql, platform::TBindings ABindings = {}) {
  platform::TCursorSpec spec;
  spec.Statement = {std::string(ASql), std::move(ABindings)};
  return spec;
}

platform::TStatement Statement(std::string_view ASql, platform::TBindings ABindings = {}) {
  return {std::string(ASql), std::move(ABindings)};
}

// Accepts both integer widths. Anything else, null included, gives 0, which MarcadorCom takes as
// "no such row".
std::int64_t WholeValue(const platform::TValue& AValue) {
  if (const auto* big = std::get_if<std::int64_t>(&AValue)) return *big;
  if (const auto* small = std::get_if<std::int32_t>(&AValue)) return *small;
  return 0;
}

// Whether the marker column has a row in the system table under ASql's conditions.
bool MarcadorCom(platform::TDbConnection& AConnection, std::string_view ASql) {
  const platform::TCursor count(
      AConnection,
      Rows(ASql, {{"tabela", std::string(notificacao::kTabelaMarcador), TFieldType::ftString},
                  {"coluna", std::string(notificacao::kColunaMarcador), TFieldType::ftString}}));
  return WholeValue(count.FieldValue("qtde")) != 0;
}

void RemoverRestricoes(platform::TDbConnection& AConnection) {
  // One transaction covers all the statements, so a failure part-way leaves none of them applied.
  AConnection.StartTransaction();
  try {
    for (const auto sql : notificacao::kSqlMarcadorSemRestricoes)
      platform::Execute(AConnection, Statement(sql));
    AConnection.Commit();
  } catch (...) {
    try {
      if (AConnection.InTransaction()) AConnection.Rollback();
    } catch (const platform::EDatabaseError&) {
      // the first error is the one that tells
    }
    // Rethrows the error that brought control here, even after a failed rollback was caught
    // inside.
    throw;
  }
}

}  // namespace

bool PrepararMarcador(platform::TDbConnection& AConnection) {
  bool created = false;
  if (!MarcadorCom(AConnection, notificacao::kSqlColunaMarcador)) {
    try {
      platform::Execute(AConnection, Statement(notificacao::kSqlCriarMarcador));
      created = true;
    } catch (const platform::EDatabaseError&) {
      // Another instance may have added it in the meantime; only a column still missing fails.
      if (!MarcadorCom(AConnection, notificacao::kSqlColunaMarcador)) throw;
    }
  }
  // Checked even when the column already existed, so that a run that stopped between the two steps
  // is completed by the next one.
  if (MarcadorCom(AConnection, notificacao::kSqlMarcadorIncompleto)) {
    try {
      RemoverRestricoes(AConnection);
    } catch (const platform::EDatabaseError&) {
      // As with the creation, the error counts only if the restrictions are still there; otherwise
      // another instance has removed them.
      if (MarcadorCom(AConnection, notificacao::kSqlMarcadorIncompleto)) throw;
    }
  }
  return created;
}

std::vector<TPagamento> PagamentosPendentes(platform::TDbConnection& AConnection) {
  platform::TCursor rows(AConnection, Rows(notificacao::kSqlPagamentos));
  std::vector<TPagamento> pagamentos;
  for (; !rows.Eof(); rows.Next()) {
    TPagamento pagamento;
    // Column names are lowered because the lookups, such as "processo_quillexa" below, use
    // lower-case keys.
    for (int i = 0; i < rows.FieldCount(); ++i)
      pagamento.Colunas[platform::Lower(rows.Field(i).Name)] = ValueText(rows.Value(i));
    pagamento.Id = WholeValue(rows.FieldValue("pk_rateio_pagamento"));
    pagamento.Processo = pagamento.Colunas["processo_quillexa"];
    pagamentos.push_back(std::move(pagamento));
  }
  return pagamentos;
}

bool ReivindicarPagamento(platform::TDbConnection& AConnection, std::int64_t AId) {
  try {
    // The count of updated rows decides the claim: 1 means this call marked the payment, 0 that it
    // found nothing to mark, and the caller then skips it.
    return platform::Execute(
               AConnection, Statement(notificacao::kSqlReivindicarPagamento,
                                      {{"pk_rateio_pagamento", AId, TFieldType::ftLargeint}})) == 1;
  } catch (const platform::EDatabaseError& e) {
    // A conflict means another transaction has the row, so the payment is left to it and the walk
    // goes on. Other errors leave ProcessarPagamentos, which makes this call outside its try
    // block, and end the walk.
    if (IsRowConflict(e)) return false;
    throw;
  }
}

}  // namespace vorn
