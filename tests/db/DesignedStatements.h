#pragma once
// The statements of the resources and of the notifier that are not built yet, word for word as they
// are designed (lines joined with "\n"; a "!filters" macro left empty; named ":params" kept), so
// the schema test prepares them already. A statement leaves this file when the code that runs it is
// built: the schema test then takes it from there (the resource modules' designs, the query layer's
// statements).

#include <string_view>

namespace vorn::test {

struct TDesignedStatement {
  std::string_view Name;  // service or module, then the query or constant
  std::string_view Text;
};

// clang-format off

// Accounting database of a fiscal year: resources and notifier. The notifier's statements need its
// marker column, which MarkerColumnDdl adds.
inline constexpr TDesignedStatement AccountingStatements[] = {
    {"Contratos.qryContratos",
     "select C.CODIGO, C.ANO, C.EMPRESA, E.NOME, C.CODIF as CODIGOFORNECEDOR, F.NOME as RAZAOSOCIAL, F.NOM_FANT as FANTASIA,\n"
     "       C.DTASSI as DATAASSINATURA, C.FLEGAL as FUNDAMENTOLEGAL, C.MODALI as MODALIDADE, C.NPROLI as PROCESSO,\n"
     "       C.OBJETO as DESCRICAO, C.OBJETO_COMPLETO as DESCRICAOCOMPLETA, C.VALCON as VALORCONTRATO,\n"
     "       (C.EMPENHADOANT + C.EMPENHADO) as VALOREMPENHADO,\n"
     "       (C.LIQUIDADOANT + C.LIQUIDADO) as VALORLIQUIDADO, C.ADITADO as VALORADITADO,\n"
     "       C.SALDOEMPENHAR as VALORSALDOAEMPENHAR, C.SALDOLIQUIDAR as VALORSALDOALIQUIDAR, C.VIGENI as VIGENCIAINICIAL, coalesce((select max(CA.DATAENCERRAMENTO)\n"
     "                                                                                                                              from CONTRATOSADITAMENTO CA\n"
     "                                                                                                                              where CA.CONTRATO = C.CODIGO), C.VIGENF) as VIGENCIAFINAL\n"
     "from CONTRATOS C\n"
     "inner join TABEMPRESA E on E.EMPRESA = C.EMPRESA\n"
     "inner join DESFOR F on F.CODIF = C.CODIF"},
    {"Contratos.qryItens",
     "select I.ITEM, I.CADPRO as CODIGOPRODUTO, I.DESCR as DESCRICAOPRODUTO, I.UND as UNIDADEMEDIDA, I.QTD,\n"
     "       I.VLUNIT as VALORUNITARIO, I.VLTOTAL as VALORTOTAL\n"
     "from CONTRATOSITEMLICIT I  "},
    {"Pedidos.qryPedidos",
     "select P.ID_CADPED, P.NUMPED as NUMEROPEDIDO, P.CONTRATO, P.PROCLIC as PROCESSO, P.OBS as DESCRICAO,\n"
     "       P.DATPED as DATAPEDIDO, P.CODCCUSTO as CODIGOCENTROCUSTO, CC.DESCR as DESCRICAOCENTROCUSTO,\n"
     "       P.INTERE as INTERESSADORESPOSAVEL, P.CONDPGTO as CONDICAOPAGAMENTO, P.PROZOENTREGA as PRAZOENTREGA,\n"
     "       P.DATPREVPAG as PREVISAOPAGAMENTO,\n"
     "       case\n"
     "         when P.ENTROU = 'S' then 'Sim'\n"
     "         else 'Não'\n"
     "       end as PEDIDOENTREGUE\n"
     "from CADPED P\n"
     "left join DESFOR F on F.CODIF = P.CODIF\n"
     "left join CENTROCUSTO CC on CC.CODCCUSTO = P.CODCCUSTO"},
    {"Pedidos.qryItens",
     "select I.ITEM, I.CADPRO as CODIGOPRODUTO, PR.DISC1 as DESCRICAOPRODUTO, PR.UNID1 as UNIDADEMEDIDA, I.QTD,\n"
     "       I.PRCUNT as VALORUNITARIO, I.PRCTOT as VALORTOTAL, I.QTDENT as QUANTIDADEENTREGUE,\n"
     "       I.PRCTOTENT as VALORTOTALENTREGUE, I.QTDANU as QUANTIDADEANULADA, I.PRCTOTANU as VALORTOTALANULADO\n"
     "from ICADPED I\n"
     "left join CADEST PR on PR.CADPRO = I.CADPRO\n"
     "where I.ID_CADPED = :ID_CADPED"},
    {"FichasReceitas.qryFichasReceitas",
     "select r.ficha, r.codre, t.nomre, t.nomrec\n"
     "  from recdis r\n"
     " inner join rectab t on t.codre = r.codre\n"
     " where r.empresa = :empresa  "},
    {"ContasCorrentes.qryContasCorrentes",
     "select D.BANCO, D.CONTA, D.RECUR, D.BALCO, D.TIPO\n"
     "from DESCON D\n"
     "where D.EMPRESA = :empresa and\n"
     "      (D.BALCO starting 3111 or D.BALCO starting 3112)   "},
    {"WebParams.qryWebParams",
     "select PARAMETRO, VALOR\n"
     "from CONFIG_VORN\n"
     "where MODULO = 'APLICATIVO'"},
    {"Notificacao.ColunaMarcador",
     "select count(*) as qtde\n"
     "  from rdb$relation_fields\n"
     " where lower(rdb$field_name) = lower(:coluna)\n"
     "   and lower(rdb$relation_name) = lower(:tabela)"},
    {"Notificacao.Pagamentos",
     "select emp.nempg as numero_empenho, emp.datae as data_empenho, emp.proclic as processo_licitatorio,        lic_1.mascmod as numero_licitacao, lic_1.anomod as ano_licitacao, lic_2.licit as modalidade_licitacao,        emp.contrato as contrato_sequencial, cont.contratonum as contrato_detalhado, cont.ano as ano_contrato,        op.login as usuario_pagou, op.login_numero as numero_usuario_pagou, rp.valor as valor_pago,        rp.desco as valor_descontado, cast(rp.valor + rp.desco as numeric(14,2)) as valor_liquidado,        rp.dtlan as data_pagamento, liq.proc as processo_quillexa, parc.numliq as numero_liquidacao,        rp.pk_rateio_pagamento, nota.nota, nota.serie   from rateio_pagamento rp  inner join despes emp on rp.pkemp = emp.pkemp  inner join viewliq liq on liq.fk_despes = emp.pk_despes and liq.pkemp = emp.pkemp  inner join dessub parc on parc.fk_despes = liq.fk_despes and parc.fk_viewliq = liq.pk_viewliq and parc.numsub = rp.numsub and parc.pkemp = rp.pkemp  left join ordpag op on rp.ordpg = op.ordpg  left join subord sub on sub.ordpg = op.ordpg and sub.fk_dessub = parc.pk_dessub  left join cadlicitacao lic_1 on lic_1.pk_cadlicitacao = emp.fk_cadlicitacao  left join cadlic lic_2 on lic_2.pk_cadlic = lic_1.fk_cadlic  left join contratos cont on cont.pk_contratos = emp.fk_contratos  left join nota nota on liq.numsub = nota.numsub and liq.pkemp = nota.pkemp  where rp.cheqn <> 'DESCONTO'    and liq.proc is not null    and coalesce(rp.tramite_quillexa_enviado, 'N') <> 'S' "},
    {"Notificacao.MarcarPagamento",
     "update rateio_pagamento\n"
     "   set tramite_quillexa_enviado = 'S' \n"
     " where pk_rateio_pagamento = :pk_rateio_pagamento"},
    {"Notificacao.MarcarExistentes",
     "update rateio_pagamento set tramite_quillexa_enviado = 'S' where tramite_quillexa_enviado is null"},
};

// Column the notifier adds to the payments when it is missing.
inline constexpr std::string_view MarkerColumnDdl =
    "alter table rateio_pagamento add tramite_quillexa_enviado varchar(1)";

// clang-format on

}  // namespace vorn::test
