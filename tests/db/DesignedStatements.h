#pragma once
// Every statement the service prepares against its databases that no service declares in code yet
// (services that do, such as the commitments, hand the schema test their own designs), word for
// word as the services and the data dictionary hold them (lines joined with "\n"; the driver query
// of the refills with "\r\n"; the "!filters" macro left empty; named ":params" kept). The schema
// test prepares each of them, so a table or column the schema lacks fails loudly.

#include "Notificacao.SQL.h"

#include <string_view>

namespace vorn::test {

struct TDesignedStatement {
  std::string_view Name;  // service or module, then the query or constant
  std::string_view Text;
};

// clang-format off

// Accounting database of a fiscal year: resources, notifier and the catalogue lookup of filters.
// The notifier's statements need its marker column, which MarkerColumnDdl adds.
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
    {"Fornecedor.EhFornecedor",
     "select A.CODIF from DESFOR A where (A.INSMF = :CPF_NUMEROS or A.INSMF = :CPF_FORMATADO)"},
    {"Fornecedor.EhSocio",
     "select A.CODIF from DESFOR A where exists(select first 1 X.CODIF              from DESFOR_SOCIOS X              inner join DESFOR Y on Y.CODIF = X.CODIF_SOCIO              where X.CODIF = A.CODIF and                    (Y.INSMF = :CPF_NUMEROS or Y.INSMF = :CPF_FORMATADO)) "},
    {"Fornecedor.EhFuncionario",
     "select CODIF from DESFOR_AUT_APP A where CPF = :CPF"},
    {"Fornecedor.EmpresasSocio",
     "select A.CODIF CODIGO_EMPRESA, A.INSMF CNPJ_EMPRESA, A.NOME NOMEEMPRESA, ENDER ENDERECO from DESFOR A where exists(select first 1 X.CODIF              from DESFOR_SOCIOS X              inner join DESFOR Y on Y.CODIF = X.CODIF_SOCIO              where X.CODIF = A.CODIF and                    (Y.INSMF = :CPF_NUMEROS or Y.INSMF = :CPF_FORMATADO))"},
    {"Fornecedor.EmpresasProprias",
     "select A.CODIF CODIGO_EMPRESA, A.INSMF CNPJ_EMPRESA, A.NOME NOMEEMPRESA, ENDER ENDERECO from DESFOR A where (A.INSMF = :CPF_NUMEROS or A.INSMF = :CPF_FORMATADO)"},
    {"Fornecedor.EmpresasFuncionario",
     "select F.CODIF CODIGO_EMPRESA, F.INSMF CNPJ_EMPRESA, F.NOME NOMEEMPRESA, ENDER ENDERECO from DESFOR_AUT_APP A inner join DESFOR F on A.CODIF = F.CODIF where A.CPF = :CPF"},
    {"FuncionariosAutorizados.qryPesquisa",
     "select A.CPF, F.NOME as USUARIO_INCLUIU\n"
     "from DESFOR_AUT_APP A\n"
     "inner join DESFOR F on F.CODIF = A.CODIF_SOCIO\n"
     ""},
    {"FuncionariosAutorizados.qryCadastros",
     "select A.CODIF, A.CODIF_SOCIO, A.CPF\n"
     "from DESFOR_AUT_APP A  "},
    {"FuncionariosAutorizados.Delete",
     "delete from DESFOR_AUT_APP where CODIF = :CODIF and CODIF_SOCIO = :CODIF_SOCIO and CPF = :CPF"},
    {"Abastecimentos.Motorista",
     "  select m.cod, m.cpf, m.nome, m.apelido, m.cnh, m.dtemisscnh, m.dtinicnh, m.dtvenccnh, m.categcnh, m.bloqmotor\r\n"
     "    from motor m\r\n"
     "   where (m.cpf = :cpf_numeros or m.cpf = :cpf_formatado)"},
    {"Abastecimentos.qryPesquisa",
     "select s.pk_cadorc, s.numorc, s.ano, s.num, s.dtorc, s.descr, s.codif_rp, f.codif, f.insmf, f.nomefor,\n"
     "       c.descr as nome_ccusto, c.placa, v.modelo, coalesce(v.tipo_marcador, 'Hodômetro') as tipo_marcador, s.fk_motor,\n"
     "       m.cod, m.nome, i.pk_icadorc, i.itemorc, i.cadpro, p.disc1, p.unid1, u.descricao, i.qtd, i.abast_hash\n"
     "  from icadorc i\n"
     " inner join cadorc s on i.fk_cadorc = s.pk_cadorc\n"
     " inner join centrocusto c on c.pk_centrocusto = i.fk_centrocusto\n"
     " inner join cadest p on p.pk_cadest = i.fk_cadest\n"
     " inner join cadunimedida u on u.pk_cadunimedida = p.fk_cadunimedida\n"
     " left join veiculo v on v.pk_veiculo = c.fk_veiculo\n"
     " left join motor m on m.pk_motor = s.fk_motor\n"
     " left join desfor f on f.db = s.db and f.codif = coalesce(s.codif_rp, s.codif)\n"
     " where (s.status = 'AB')\n"
     "   and (s.autorizacao_abastecimento = 'S')\n"
     "   and (p.tipopro = 'C')\n"
     "   and (i.abast_data is null)\n"
     "   and (m.cpf = :cpf_numeros or m.cpf = :cpf_formatado)\n"
     " \n"
     " order by s.dtorc, s.pk_cadorc, i.itemorc "},
    {"Abastecimentos.qryRecordCount",
     "select count(s.pk_cadorc)\n"
     "  from icadorc i\n"
     " inner join cadorc s on i.fk_cadorc = s.pk_cadorc\n"
     " inner join centrocusto c on c.pk_centrocusto = i.fk_centrocusto\n"
     " inner join cadest p on p.pk_cadest = i.fk_cadest\n"
     " inner join cadunimedida u on u.pk_cadunimedida = p.fk_cadunimedida\n"
     " left join veiculo v on v.pk_veiculo = c.fk_veiculo\n"
     " left join motor m on m.pk_motor = s.fk_motor\n"
     " left join desfor f on f.db = s.db and f.codif = coalesce(s.codif_rp, s.codif)\n"
     " where (s.status = 'AB')\n"
     "   and (s.autorizacao_abastecimento = 'S')\n"
     "   and (p.tipopro = 'C')\n"
     "   and (i.abast_data is null)\n"
     "   and (m.cpf = :cpf_numeros or m.cpf = :cpf_formatado)\n"
     " "},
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
    // The notifier's statements, as it runs them.
    {"Notificacao.ColunaMarcador", notificacao::kSqlColunaMarcador},
    {"Notificacao.MarcadorIncompleto", notificacao::kSqlMarcadorIncompleto},
    {"Notificacao.Pagamentos", notificacao::kSqlPagamentos},
    {"Notificacao.ReivindicarPagamento", notificacao::kSqlReivindicarPagamento},
    {"Filtros.TipoCampo",
     "select distinct             case               when RF.RDB$FIELD_SOURCE = 'INTER' then 'ftInteger'               when RF.RDB$FIELD_SOURCE = 'NRO' then 'ftCurrency'               when substring(RF.RDB$FIELD_SOURCE from 1 for 2) in ('VC', 'CH') then 'ftString'               when substring(RF.RDB$FIELD_SOURCE from 1 for 4) in ('MEMO') then 'ftWideMemo'               when RF.RDB$FIELD_SOURCE = 'SINT' then 'ftSmallInt'               when RF.RDB$FIELD_SOURCE = 'BINT' then 'ftLargeInt'               when (RF.RDB$FIELD_SOURCE = 'DATAHORA') or (RF.RDB$FIELD_SOURCE = 'DATAHORAINCLUSAO') or (RF.RDB$FIELD_SOURCE = 'DTA_INC') then 'ftDateTime'               when RF.RDB$FIELD_SOURCE = 'DATA' then 'ftDate'               when RF.RDB$FIELD_SOURCE = 'HORA' then 'ftTime'               else case F.RDB$FIELD_TYPE                      when 7 then case F.RDB$FIELD_SUB_TYPE                                    when 0 then 'ftSmallInt'                                    when 1 then 'ftCurrency'                                    when 2 then 'ftCurrency'                                  end                      when 8 then case F.RDB$FIELD_SUB_TYPE                                    when 0 then 'ftInteger'                                    when 1 then 'ftCurrency'                                    when 2 then 'ftCurrency'                                  end                      when 9 then 'ftString'                      when 10 then 'ftCurrency'                      when 12 then 'ftDate'                      when 13 then 'ftTime'                      when 14 then 'ftString'                      when 16 then case F.RDB$FIELD_SUB_TYPE                                     when 0 then 'ftLargeInt'                                     when 1 then 'ftCurrency'                                     when 2 then 'ftCurrency'                                   end                      when 27 then 'ftCurrency'                      when 35 then 'ftDateTime'                      when 37 then 'ftString'                      when 40 then 'ftString'                      when 45 then 'ftString'                      when 261 then 'ftString'                      else 'ftString'                    end             end as DATA_TYPE from RDB$RELATION_FIELDS RF inner join RDB$FIELDS F on (F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE) where upper(RF.RDB$FIELD_NAME) = :nome_coluna and RDB$VIEW_CONTEXT is null order by RDB$FIELD_POSITION"},
};

// Column the notifier adds to the payments when it is missing.
inline constexpr std::string_view MarkerColumnDdl =
    "alter table rateio_pagamento add tramite_quillexa_enviado varchar(1)";

// Dictionary database.
inline constexpr TDesignedStatement DictionaryStatements[] = {
    {"Dicionario.GetAttributeDescription",
     "select atr.descricao_atr\n"
     "  from doc_dicionario_atributo atr\n"
     " inner join doc_dicionario_tabela tbl on tbl.id_tbl = atr.id_tbl_atr\n"
     " where atr.nome_atr = :nome_atr"},
    {"Dicionario.GetCommandSQL",
     "select fat.sql_fat from doc_filtro_atributo fat where id_fat = :id_fat"},
    {"Dicionario.GetCommandAttributeName",
     "select ATR.NOME_ATR\n"
     "from DOC_FILTRO_ATRIBUTO FAT\n"
     "inner join DOC_DICIONARIO_ATRIBUTO ATR on FAT.ID_ATR_FAT = ATR.ID_ATR\n"
     "where FAT.ID_FAT = :ID_FAT"},
    {"Dicionario.GetCommandDescription",
     "select fat.descricao_fat\n"
     "  from doc_filtro_atributo fat\n"
     " where fat.id_fat = :id_fat"},
};

// clang-format on

}  // namespace vorn::test
