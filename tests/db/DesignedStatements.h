#pragma once
// The notifier's statements as the schema test prepares them, taken from the constants the notifier
// runs, and the DDL of the marker column they need. Resource statements come to the schema test
// from the resource modules' designs, the query layer's from its own constants.

#include "Notificacao.SQL.h"

#include <string_view>

namespace vorn::test {

struct TDesignedStatement {
  std::string_view Name;  // service or module, then the query or constant
  std::string_view Text;
};

// clang-format off

// Accounting database of a fiscal year: the notifier's statements, which need its marker column
// (MarkerColumnDdl adds it).
inline constexpr TDesignedStatement AccountingStatements[] = {
    {"Notificacao.ColunaMarcador", notificacao::kSqlColunaMarcador},
    {"Notificacao.MarcadorIncompleto", notificacao::kSqlMarcadorIncompleto},
    {"Notificacao.Pagamentos", notificacao::kSqlPagamentos},
    {"Notificacao.ReivindicarPagamento", notificacao::kSqlReivindicarPagamento},
};

// Column the notifier adds to the payments when it is missing.
inline constexpr std::string_view MarkerColumnDdl =
    "alter table rateio_pagamento add tramite_quillexa_enviado varchar(1)";

// clang-format on

}  // namespace vorn::test
