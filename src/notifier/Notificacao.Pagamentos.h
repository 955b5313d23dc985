#pragma once
// The notifier's work on the accounting database: the marker column of reported payments, the
// payments still to report, and claiming one before it is reported.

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

// Adds the marker column when the payments lack it, every payment already there counting as
// reported, so that only payments made from then on are reported. Another instance adding it at
// the same moment is no error. Also completes a creation that was cut short. True when this call
// added the column.
bool PrepararMarcador(platform::TDbConnection& AConnection);

// The payments to report, read in one short read-only transaction.
std::vector<TPagamento> PagamentosPendentes(platform::TDbConnection& AConnection);

// Claims a payment for this instance: marks it as reported unless it is already marked, committed
// at once. True when this call marked it, so the payment is this instance's to report; false when
// it was marked already or another transaction holds or just changed the row (an update
// conflict). Any other failure raises, its transaction rolled back.
bool ReivindicarPagamento(platform::TDbConnection& AConnection, std::int64_t AId);

}  // namespace vorn
