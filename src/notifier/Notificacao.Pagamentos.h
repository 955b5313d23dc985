#pragma once
// The notifier's work on the accounting database: the marker column of reported payments, the
// payments still to report, and marking one as reported.

#include "Db.Connection.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vorn {

struct TPagamento {
  std::int64_t Id = 0;   // pk_rateio_pagamento
  std::string Processo;  // processo_quillexa: the workflow process number, as stored
  // Every selected column (lower-case name) as the step text shows it.
  std::map<std::string, std::string, std::less<>> Colunas;
};

// Adds the marker column when the payments lack it, and then marks every existing payment as
// reported, so that only payments made from then on are reported. True when it was added.
bool PrepararMarcador(platform::TDbConnection& AConnection);

// The payments to report, read in one short read-only transaction.
std::vector<TPagamento> PagamentosPendentes(platform::TDbConnection& AConnection);

// Marks one payment as reported, committed at once.
void MarcarPagamento(platform::TDbConnection& AConnection, std::int64_t AId);

}  // namespace vorn
