#pragma once
// The statements of the resources and of the notifier that are not built yet, word for word as they
// are designed (lines joined with "\n"; a "!filters" macro left empty; named ":params" kept), so
// the schema test prepares them already. A statement leaves this file when the code that runs it is
// built: the schema test then takes it from there (the resource modules' designs, the query layer's
// statements).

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
