#pragma once
// The statements the notifier runs on the accounting database, as it runs them.

#include <string_view>

namespace vorn::notificacao {

// The marker column of reported payments, which the notifier adds when it is missing.
inline constexpr std::string_view kTabelaMarcador = "rateio_pagamento";
inline constexpr std::string_view kColunaMarcador = "tramite_quillexa_enviado";

// clang-format off

// Whether a table has a column: parameters tabela and coluna; one row, qtde.
inline constexpr std::string_view kSqlColunaMarcador =
    "select count(*) as qtde\n"
    "  from rdb$relation_fields\n"
    " where lower(rdb$field_name) = lower(:coluna)\n"
    "   and lower(rdb$relation_name) = lower(:tabela)";

// Added with a default and NOT NULL, so every row already there reads 'S' (reported) from the
// moment anyone can see the column: another instance never meets those rows unmarked, as it could
// between adding the column and a separate update marking them. Dropping both afterwards leaves
// the rows paid from then on unmarked (null).
inline constexpr std::string_view kSqlCriarMarcador =
    "alter table rateio_pagamento add tramite_quillexa_enviado varchar(1) default 'S' not null";

// Whether the column still has the default or NOT NULL it was created with: the creation was
// cut short (parameters tabela and coluna; one row, qtde).
inline constexpr std::string_view kSqlMarcadorIncompleto =
    "select count(*) as qtde\n"
    "  from rdb$relation_fields\n"
    " where lower(rdb$field_name) = lower(:coluna)\n"
    "   and lower(rdb$relation_name) = lower(:tabela)\n"
    "   and (coalesce(rdb$null_flag, 0) = 1 or rdb$default_source is not null)";

// Run in one transaction, so that no insert ever meets NOT NULL without the default.
inline constexpr std::string_view kSqlMarcadorSemRestricoes[] = {
    "alter table rateio_pagamento alter tramite_quillexa_enviado drop not null",
    "alter table rateio_pagamento alter tramite_quillexa_enviado drop default",
};

// Payments of liquidated commitments with a workflow process, not reported yet.
inline constexpr std::string_view kSqlPagamentos =
    "select emp.nempg as numero_empenho, emp.datae as data_empenho, emp.proclic as processo_licitatorio,        lic_1.mascmod as numero_licitacao, lic_1.anomod as ano_licitacao, lic_2.licit as modalidade_licitacao,        emp.contrato as contrato_sequencial, cont.contratonum as contrato_detalhado, cont.ano as ano_contrato,        op.login as usuario_pagou, op.login_numero as numero_usuario_pagou, rp.valor as valor_pago,        rp.desco as valor_descontado, cast(rp.valor + rp.desco as numeric(14,2)) as valor_liquidado,        rp.dtlan as data_pagamento, liq.proc as processo_quillexa, parc.numliq as numero_liquidacao,        rp.pk_rateio_pagamento, nota.nota, nota.serie   from rateio_pagamento rp  inner join despes emp on rp.pkemp = emp.pkemp  inner join viewliq liq on liq.fk_despes = emp.pk_despes and liq.pkemp = emp.pkemp  inner join dessub parc on parc.fk_despes = liq.fk_despes and parc.fk_viewliq = liq.pk_viewliq and parc.numsub = rp.numsub and parc.pkemp = rp.pkemp  left join ordpag op on rp.ordpg = op.ordpg  left join subord sub on sub.ordpg = op.ordpg and sub.fk_dessub = parc.pk_dessub  left join cadlicitacao lic_1 on lic_1.pk_cadlicitacao = emp.fk_cadlicitacao  left join cadlic lic_2 on lic_2.pk_cadlic = lic_1.fk_cadlic  left join contratos cont on cont.pk_contratos = emp.fk_contratos  left join nota nota on liq.numsub = nota.numsub and liq.pkemp = nota.pkemp  where rp.cheqn <> 'DESCONTO'    and liq.proc is not null    and coalesce(rp.tramite_quillexa_enviado, 'N') <> 'S' ";

// Claims one payment for this instance: sets the marker only where it is still unset, committed at
// once. One row changed means this instance reports the payment; none means another has it.
// Parameter pk_rateio_pagamento (large integer).
inline constexpr std::string_view kSqlReivindicarPagamento =
    "update rateio_pagamento\n"
    "   set tramite_quillexa_enviado = 'S' \n"
    " where pk_rateio_pagamento = :pk_rateio_pagamento\n"
    "   and coalesce(tramite_quillexa_enviado, 'N') <> 'S'";

// clang-format on

}  // namespace vorn::notificacao
