#include "Notificacao.Pagamentos.h"

#include "DataSet.Factory.h"
#include "Notificacao.SQL.h"
#include "Notificacao.Tramite.h"
#include "Text.h"

namespace vorn {

using platform::TFieldType;

namespace {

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

}  // namespace

bool PrepararMarcador(platform::TDbConnection& AConnection) {
  const auto factory = TDataSetFactory::GetInstance(&AConnection);
  auto& count = Statement(*factory, notificacao::kSqlColunaMarcador);
  count.SetParam("tabela", std::string(notificacao::kTabelaMarcador), TFieldType::ftString);
  count.SetParam("coluna", std::string(notificacao::kColunaMarcador), TFieldType::ftString);
  count.Open();
  if (WholeValue(count.FieldValue("qtde")) != 0) return false;
  count.Close();
  // Each statement commits on its own: the column must exist before rows can be updated in it.
  Statement(*factory, notificacao::kSqlCriarMarcador).ExecSQL();
  Statement(*factory, notificacao::kSqlMarcarExistentes).ExecSQL();
  return true;
}

std::vector<TPagamento> PagamentosPendentes(platform::TDbConnection& AConnection) {
  const auto factory = TDataSetFactory::GetInstance(&AConnection);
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

void MarcarPagamento(platform::TDbConnection& AConnection, std::int64_t AId) {
  const auto factory = TDataSetFactory::GetInstance(&AConnection);
  auto& mark = Statement(*factory, notificacao::kSqlMarcarPagamento);
  mark.SetParam("pk_rateio_pagamento", AId, TFieldType::ftLargeint);
  mark.ExecSQL();
}

}  // namespace vorn
