/*
 * Reads budget commitments from DESPES: a filtered list, one commitment in full, and its
 * liquidations, payments, open instalments, liquidation items and invoices. The constructor turns
 * each design into a query that the service keeps and reuses, so a method closes its query, sets
 * the parameters and opens it again, and the result of an earlier call to the same method is gone.
 * Liquidations, payments and instalments hang on the single commitment by PKEMP and are filled by
 * GetById; items and invoices are opened by their own methods, with a liquidation number as well.
 */
#include "Services.Empenhos.h"

namespace vorn {

using platform::TFieldType;
using enum platform::TFieldType;

namespace {

// The statements line for line as designed; kept out of automatic formatting.
// clang-format off
const TQueryDesign kPesquisa{
    "qryPesquisa",
    {
        "select E.PKEMP, E.NEMPG as EMPENHO, cast(E.DATAE as date) as DT_EMP,",
        "       E.VADEM +",
        "       coalesce((select sum(DP.VADEM)",
        "                 from DESPES DP",
        "                 where DP.PKEMPA = E.PKEMP and DP.VADEM < 0), 0) +",
        "       coalesce((select sum(DP.VADEM)",
        "                 from DESPES DP",
        "                 where DP.PKEMPA = E.PKEMP and coalesce(DP.REFORCO, 'N') = 'S'), 0) as VALOR_EMPENHADO_LIQUIDO,",
        "       coalesce((select sum(VL.VADEM)",
        "                 from VIEWLIQ VL",
        "                 where VL.PKEMP = E.PKEMP), 0) +",
        "       coalesce((select sum(VL.VADEM)",
        "                 from VIEWLIQ VL",
        "                 inner join DESPES VE on VE.PKEMP = VL.PKEMP",
        "                 where VE.TPEM = 'DA' and VE.PKEMPA = E.PKEMP), 0) as VALOR_LIQUIDADO_LIQUIDO,",
        "       coalesce((select sum(PG.VALOR)",
        "                 from RATEIO_PAGAMENTO PG",
        "                 where PG.PKEMP = E.PKEMP), 0) +",
        "       coalesce((select sum(PG.VALOR)",
        "                 from RATEIO_PAGAMENTO PG",
        "                 where PG.PKEMP = E.PKEMP and PG.VALOR < 0), 0) +",
        "       coalesce((select sum(PG.VALOR)",
        "                 from RATEIO_PAGAMENTO PG",
        "                 inner join DESPES DE on DE.PKEMP = PG.PKEMP",
        "                 where DE.PKEMPA = E.PKEMP and PG.VALOR < 0), 0) as VALOR_PAGO_LIQUIDO,",
        "       E.VADEM VALOR_EMPENHADO_BRUTO,",
        "       coalesce((select sum(DP.VADEM * -1)",
        "                 from DESPES DP",
        "                 where DP.PKEMPA = E.PKEMP and DP.VADEM < 0), 0) as VALOR_ANULADO,",
        "       coalesce((select sum(DP.VADEM)",
        "                 from DESPES DP",
        "                 where DP.PKEMPA = E.PKEMP and coalesce(DP.REFORCO, 'N') = 'S'), 0) as VALOR_REFORCADO",
        "from DESPES E",
        "left join DESFOR F on F.CODIF = E.CODIF",
        "left join DESDIS FD on FD.FICHA = E.FICHA",
        "left join FONGRUPO FON on FON.FONGRUPO = coalesce(E.FRG, FD.FONGRUPO)",
        "left join VINCODIGO V on V.VINGRUPO = E.VINGRUPO and",
        "      V.VINCODIGO = E.VINCODIGO",
        "left join TABUNIDADE L on L.CODLO = coalesce(E.CODLO_ANT, FD.CODLO)",
        "left join CADLICITACAO CL on CL.NLICITACAO = E.NUMLIC",
        "left join EVCODIGO EC on EC.EVGRUPO = E.EVGRUPO and",
        "      EC.EVCODIGO = E.EVCODIGO",
        "where cast(E.VADEM as numeric(14,2)) > 0 and",
        "      coalesce(E.REFORCO, 'N') <> 'S' and",
        "      (FD.EXTRA = 'N' or FD.BALCO like '3211%')",
    },
    {
        {"PKEMP", ftInteger, 0, "PKEMP"},
        {"EMPENHO", ftInteger, 0, "NEMPG"},
        {"DT_EMP", ftDate, 0, "DT_EMP"},
        {"VALOR_EMPENHADO_LIQUIDO", ftFloat, 0, "VALOR_EMPENHADO_LIQUIDO"},
        {"VALOR_LIQUIDADO_LIQUIDO", ftFloat, 0, "VALOR_LIQUIDADO_LIQUIDO"},
        {"VALOR_PAGO_LIQUIDO", ftFloat, 0, "VALOR_PAGO_LIQUIDO"},
        {"VALOR_EMPENHADO_BRUTO", ftFloat, 0, "VADEM"},
        {"VALOR_ANULADO", ftFloat, 0, "VALOR_ANULADO"},
        {"VALOR_REFORCADO", ftFloat, 0, "VALOR_REFORCADO"},
    }};

const TQueryDesign kEmpenho{
    "qryEmpenho",
    {
        "select",
        "       case",
        "         when FD.EXTRA = 'N' then 'ORÇAMENTÁRIA'",
        "         when FD.BALCO like '3211%' then 'RESTOS A PAGAR'",
        "         else 'EXTRA-ORÇAMENTÁRIA'",
        "       end as TIPO_DOTACAO,",
        "       E.PKEMP, E.NEMPG as EMPENHO,",
        "       case",
        "         when FD.EXTRA = 'N' then E.TPEM",
        "         when FD.BALCO like '3211%' then E.TPEM_RESTO",
        "       end as TIPO_EMPENHO,",
        "       cast(E.DATAE as date) as DT_EMP, E.VADEM VALOR_EMPENHADO_BRUTO,",
        "       coalesce((select sum(DP.VADEM * -1)",
        "                 from DESPES DP",
        "                 where DP.PKEMPA = E.PKEMP and DP.VADEM < 0), 0) as VALOR_ANULADO,",
        "       coalesce((select sum(DP.VADEM)",
        "                 from DESPES DP",
        "                 where DP.PKEMPA = E.PKEMP and coalesce(DP.REFORCO, 'N') = 'S'), 0) as VALOR_REFORCADO,",
        "       E.VADEM +",
        "       coalesce((select sum(DP.VADEM)",
        "                 from DESPES DP",
        "                 where DP.PKEMPA = E.PKEMP and DP.VADEM < 0), 0) +",
        "       coalesce((select sum(DP.VADEM)",
        "                 from DESPES DP",
        "                 where DP.PKEMPA = E.PKEMP and coalesce(DP.REFORCO, 'N') = 'S'), 0) as VALOR_EMPENHADO_LIQUIDO,",
        "       coalesce((select sum(VL.VADEM)",
        "                 from VIEWLIQ VL",
        "                 where VL.PKEMP = E.PKEMP and VL.VADEM > 0), 0) as VALOR_LIQUIDADO_BRUTO,",
        "       coalesce((select sum(VL.VADEM * -1)",
        "                 from VIEWLIQ VL",
        "                 where VL.PKEMP = E.PKEMP and VL.VADEM < 0), 0) +",
        "       coalesce((select sum(VL.VADEM * -1)",
        "                 from VIEWLIQ VL",
        "                 inner join DESPES VE on VE.PKEMP = VL.PKEMP",
        "                 where VE.TPEM = 'DA' and VE.PKEMPA = E.PKEMP), 0) as VALOR_LIQUIDADO_ANULADO,",
        "       coalesce((select sum(VL.VADEM)",
        "                 from VIEWLIQ VL",
        "                 where VL.PKEMP = E.PKEMP), 0) +",
        "       coalesce((select sum(VL.VADEM)",
        "                 from VIEWLIQ VL",
        "                 inner join DESPES VE on VE.PKEMP = VL.PKEMP",
        "                 where VE.TPEM = 'DA' and VE.PKEMPA = E.PKEMP), 0) as VALOR_LIQUIDADO_LIQUIDO,",
        "       coalesce((select sum(PG.VALOR)",
        "                 from RATEIO_PAGAMENTO PG",
        "                 where PG.PKEMP = E.PKEMP and PG.VALOR > 0), 0) as VALOR_PAGO_BRUTO,",
        "       coalesce((select sum(PG.VALOR * -1)",
        "                 from RATEIO_PAGAMENTO PG",
        "                 where PG.PKEMP = E.PKEMP and PG.VALOR < 0), 0) +",
        "       coalesce((select sum(PG.VALOR * -1)",
        "                 from RATEIO_PAGAMENTO PG",
        "                 inner join DESPES DE on DE.PKEMP = PG.PKEMP",
        "                 where DE.PKEMPA = E.PKEMP and PG.VALOR < 0), 0) as VALOR_PAGO_ANULADO,",
        "       coalesce((select sum(PG.VALOR)",
        "                 from RATEIO_PAGAMENTO PG",
        "                 where PG.PKEMP = E.PKEMP), 0) +",
        "       coalesce((select sum(PG.VALOR)",
        "                 from RATEIO_PAGAMENTO PG",
        "                 where PG.PKEMP = E.PKEMP and PG.VALOR < 0), 0) +",
        "       coalesce((select sum(PG.VALOR)",
        "                 from RATEIO_PAGAMENTO PG",
        "                 inner join DESPES DE on DE.PKEMP = PG.PKEMP",
        "                 where DE.PKEMPA = E.PKEMP and PG.VALOR < 0), 0) as VALOR_PAGO_LIQUIDO,",
        "       (coalesce((select sum(VL.VADEM)",
        "                  from VIEWLIQ VL",
        "                  where VL.PKEMP = E.PKEMP), 0) +",
        "        coalesce((select sum(VL.VADEM)",
        "                  from VIEWLIQ VL",
        "                  inner join DESPES VE on VE.PKEMP = VL.PKEMP",
        "                  where VE.TPEM = 'DA' and VE.PKEMPA = E.PKEMP), 0)) -",
        "       (coalesce((select sum(PG.VALOR)",
        "                  from RATEIO_PAGAMENTO PG",
        "                  where PG.PKEMP = E.PKEMP), 0) +",
        "        coalesce((select sum(PG.VALOR)",
        "                  from RATEIO_PAGAMENTO PG",
        "                  where PG.PKEMP = E.PKEMP and PG.VALOR < 0), 0) +",
        "        coalesce((select sum(PG.VALOR)",
        "                  from RATEIO_PAGAMENTO PG",
        "                  inner join DESPES DE on DE.PKEMP = PG.PKEMP",
        "                  where DE.PKEMPA = E.PKEMP and PG.VALOR < 0), 0)) VALOR_LIQUIDADO_APAGAR,",
        "       FD.EXTRA, coalesce(E.TIPO_MSC, FD.TIPO_MSC) TIPO_MSC, coalesce(E.TIPO_VORN, FD.TIPO_VORN) TIPO_VORN, E.FICHA,",
        "       coalesce(SUBSTRING(E.CODLO_ANT FROM 1 FOR 2), FD.PODER) PODER, TP.NOME as PODER_NOME,",
        "       coalesce(SUBSTRING(E.CODLO_ANT FROM 3 FOR 2), FD.ORGAO) ORGAO, TOR.NOME as ORGAO_NOME,",
        "       coalesce(E.CODLO_ANT, FD.CODLO) UNIDADE, L.NOME as UNIDADE_NOME,",
        "       coalesce(SUBSTRING(E.CFPRO_ANT FROM 1 FOR 2), FD.FUNCAO) FUNCAO, TF.NOME as FUNCAO_NOME,",
        "       coalesce(SUBSTRING(E.CFPRO_ANT FROM 4 FOR 3), FD.SUBFUNCAO) SUBFUNCAO, TS.NOME as SUBFUNCAO_NOME,",
        "       coalesce(SUBSTRING(E.CFPRO_ANT FROM 8 FOR 4), FD.PROGRAMA) PROGRAMA, TPR.NOME as PROGRAMA_NOME,",
        "       coalesce(SUBSTRING(E.CFPRO_ANT FROM 13 FOR 4), FD.PROJATIV) PROJATIV, TJ.NOME as PROJATIV_NOME,",
        "",
        "       coalesce(SUBSTRING(E.CATEC_ANT FROM 1 FOR 1), E.CATEGORIA) CATEGORIA, TC.NOME AS CATEGORIA_NOME,",
        "       coalesce(SUBSTRING(E.CATEC_ANT FROM 3 FOR 1), E.GRUPO) GRUPO, TG.NOME AS GRUPO_NOME,",
        "       coalesce(SUBSTRING(E.CATEC_ANT FROM 5 FOR 2), E.MODALIDADE) MODALIDADE, TM.NOME AS MODALIDADE_NOME,",
        "       coalesce(SUBSTRING(E.CATEC_ANT FROM 8 FOR 2), E.ELEMENTO) ELEMENTO, TE.NOME AS ELEMENTO_NOME,",
        "       coalesce(E.CATEC_ANT, E.CATEC) NATUREZA, TCT.NOME AS NATUREZA_NOME,",
        "       E.VINCODIGO||'.'||E.VINGRUPO VINCULO_ORCAMENTARIO, V.VINCODIGONOME as VINCULO_NOME,",
        "       E.EVGRUPO as CUSTO_GRUPO, E.EVCODIGO as CUSTO_CODIGO, EC.EVNOME as CUSTO, coalesce(E.FRG, FD.FONGRUPO) FONGRUPO,",
        "       FON.FONGRUPODESC as FONTE_RECURSO, E.CODIF as COD_FORNECEDOR, F.INSMF as DOCUMENTOFORNECEDOR,",
        "       F.NOME as FORNECEDOR, FOC.FONCODIGO, FOC.FONCODIGODESC,",
        "       E.PRODU HISTORICO,",
        "       E.LICIT AS TIPO_LICITACAO,",
        "       E.PROCLIC AS NUMERO_LICITACAO,",
        "       E.INCISO,",
        "       E.CONTRATO,",
        "       E.termo, ",
        "       CT.VIGENI AS INICIO_CONTRATO,",
        "       CT.VIGENF AS FIM_CONTRATO,",
        "       CV.CONVENIO, CV.ANO AS CONVENIO_ANO,",
        "       E.PROC as PROCESSO_CONTRATACAO",
        "from DESPES E",
        "left join DESFOR F on F.CODIF = E.CODIF",
        "left join DESDIS FD on FD.FICHA = E.FICHA",
        "left join FONGRUPO FON on FON.FONGRUPO = coalesce(E.FRG, FD.FONGRUPO)",
        "left join FONCODIGO FOC on FOC.FONCODIGO = FD.FONCODIGO",
        "left join VINCODIGO V on V.VINGRUPO = E.VINGRUPO and",
        "      V.VINCODIGO = E.VINCODIGO",
        "left join TABPODER TP on TP.PODER = case",
        "                                      when FD.BALCO like '3211%' then substring(E.CODLO_ANT from 1 for 2)",
        "                                      else FD.PODER",
        "                                    end",
        "left join TABORGAO TOR on TOR.PODER = case",
        "                                        when FD.BALCO like '3211%' then substring(E.CODLO_ANT from 1 for 2)",
        "                                        else FD.PODER",
        "                                      end and",
        "      TOR.ORGAO = case",
        "                    when FD.BALCO like '3211%' then substring(E.CODLO_ANT from 3 for 2)",
        "                    else FD.ORGAO",
        "                  end",
        "left join TABUNIDADE L on L.CODLO = coalesce(E.CODLO_ANT, FD.CODLO)",
        "left join TABFUNCAO TF on TF.FUNCAO = case",
        "                                        when FD.BALCO like '3211%' then substring(E.CFPRO_ANT from 1 for 2)",
        "                                        else FD.FUNCAO",
        "                                      end",
        "left join TABSUBFUNCAO TS on TS.SUBFUNCAO = case",
        "                                              when FD.BALCO like '3211%' then substring(E.CFPRO_ANT from 4 for 3)",
        "                                              else FD.SUBFUNCAO",
        "                                            end",
        "left join TABPROGRAMA TPR on TPR.PROGRAMA = case",
        "                                              when FD.BALCO like '3211%' then substring(E.CFPRO_ANT from 8 for 4)",
        "                                              else FD.PROGRAMA",
        "                                            end",
        "left join TABPROJATIV TJ on TJ.PROJATIV = case",
        "                                            when FD.BALCO like '3211%' then substring(E.CFPRO_ANT from 13 for 4)",
        "                                            else FD.PROJATIV",
        "                                          end",
        "left join TABCATEGORIA TC on TC.CATEGORIA = case",
        "                                              when FD.BALCO like '3211%' then substring(E.CATEC_ANT from 1 for 1)",
        "                                              else E.CATEGORIA",
        "                                            end",
        "left join TABGRUPO TG on TG.GRUPO = case",
        "                                      when FD.BALCO like '3211%' then substring(E.CATEC_ANT from 3 for 1)",
        "                                      else E.GRUPO",
        "                                    end",
        "left join TABMODALIDADE TM on TM.MODALIDADE = case",
        "                                                when FD.BALCO like '3211%' then substring(E.CATEC_ANT from 5 for 2)",
        "                                                else E.MODALIDADE",
        "                                              end",
        "left join TABELEMENTO TE on TE.ELEMENTO = case",
        "                                            when FD.BALCO like '3211%' then substring(E.CATEC_ANT from 8 for 2)",
        "                                            else E.ELEMENTO",
        "                                          end",
        "left join TABCATEC TCT on TCT.CATEC = case",
        "                                        when FD.BALCO like '3211%' then E.CATEC_ANT",
        "                                        else E.CATEC",
        "                                      end",
        "left join CADLICITACAO CL on CL.NLICITACAO = E.NUMLIC",
        "left join EVCODIGO EC on EC.EVGRUPO = E.EVGRUPO and",
        "      EC.EVCODIGO = E.EVCODIGO",
        "left join CONTRATOS CT on CT.CODIGO = E.CONTRATO",
        "left join CADCONV CV on CV.CONVENIO = E.CONVENIO",
    },
    {
        {"TIPO_DOTACAO", ftFixedChar, 18, "TIPO_DOTACAO"},
        {"PKEMP", ftInteger, 0, "PKEMP"},
        {"EMPENHO", ftInteger, 0, "NEMPG"},
        {"TIPO_EMPENHO", ftString, 2, "TIPO_EMPENHO"},
        {"DT_EMP", ftDate, 0, "DT_EMP"},
        {"VALOR_EMPENHADO_BRUTO", ftFloat, 0, "VADEM"},
        {"VALOR_ANULADO", ftFloat, 0, "VALOR_ANULADO"},
        {"VALOR_REFORCADO", ftFloat, 0, "VALOR_REFORCADO"},
        {"VALOR_EMPENHADO_LIQUIDO", ftFloat, 0, "VALOR_EMPENHADO_LIQUIDO"},
        {"VALOR_LIQUIDADO_BRUTO", ftFloat, 0, "VALOR_LIQUIDADO_BRUTO"},
        {"VALOR_LIQUIDADO_ANULADO", ftFloat, 0, "VALOR_LIQUIDADO_ANULADO"},
        {"VALOR_LIQUIDADO_LIQUIDO", ftFloat, 0, "VALOR_LIQUIDADO_LIQUIDO"},
        {"VALOR_PAGO_BRUTO", ftFloat, 0, "VALOR_PAGO_BRUTO"},
        {"VALOR_PAGO_ANULADO", ftFloat, 0, "VALOR_PAGO_ANULADO"},
        {"VALOR_PAGO_LIQUIDO", ftFloat, 0, "VALOR_PAGO_LIQUIDO"},
        {"VALOR_LIQUIDADO_APAGAR", ftFloat, 0, "VALOR_LIQUIDADO_APAGAR"},
        {"EXTRA", ftString, 1, "EXTRA"},
        {"TIPO_MSC", ftString, 2, "TIPO_MSC"},
        {"TIPO_VORN", ftString, 2, "TIPO_VORN"},
        {"FICHA", ftInteger, 0, "FICHA"},
        {"PODER", ftString, 7, "PODER"},
        {"PODER_NOME", ftString, 60, "NOME"},
        {"ORGAO", ftString, 7, "ORGAO"},
        {"ORGAO_NOME", ftString, 60, "NOME"},
        {"UNIDADE", ftString, 8, "UNIDADE"},
        {"UNIDADE_NOME", ftString, 60, "NOME"},
        {"FUNCAO", ftString, 21, "FUNCAO"},
        {"FUNCAO_NOME", ftString, 60, "NOME"},
        {"SUBFUNCAO", ftString, 21, "SUBFUNCAO"},
        {"SUBFUNCAO_NOME", ftString, 60, "NOME"},
        {"PROGRAMA", ftString, 21, "PROGRAMA"},
        {"PROGRAMA_NOME", ftString, 120, "NOME"},
        {"PROJATIV", ftString, 21, "PROJATIV"},
        {"PROJATIV_NOME", ftString, 120, "NOME"},
        {"CATEGORIA", ftString, 12, "CATEGORIA"},
        {"CATEGORIA_NOME", ftString, 60, "NOME"},
        {"GRUPO", ftString, 12, "GRUPO"},
        {"GRUPO_NOME", ftString, 60, "NOME"},
        {"MODALIDADE", ftString, 12, "MODALIDADE"},
        {"MODALIDADE_NOME", ftString, 60, "NOME"},
        {"ELEMENTO", ftString, 12, "ELEMENTO"},
        {"ELEMENTO_NOME", ftString, 60, "NOME"},
        {"NATUREZA", ftString, 12, "NATUREZA"},
        {"NATUREZA_NOME", ftString, 60, "NOME"},
        {"VINCULO_ORCAMENTARIO", ftString, 7, "VINCULO_ORCAMENTARIO"},
        {"VINCULO_NOME", ftString, 40, "VINCODIGONOME"},
        {"CUSTO_GRUPO", ftString, 3, "EVGRUPO"},
        {"CUSTO_CODIGO", ftString, 3, "EVCODIGO"},
        {"CUSTO", ftString, 45, "EVNOME"},
        {"FONGRUPO", ftString, 3, "FONGRUPO"},
        {"FONTE_RECURSO", ftString, 70, "FONGRUPODESC"},
        {"COD_FORNECEDOR", ftInteger, 0, "CODIF"},
        {"DOCUMENTOFORNECEDOR", ftString, 18, "INSMF"},
        {"FORNECEDOR", ftString, 50, "NOME"},
        {"FONCODIGO", ftString, 4, "FONCODIGO"},
        {"FONCODIGODESC", ftString, 250, "FONCODIGODESC"},
        {"HISTORICO", ftMemo, 0, "PRODU"},
        {"TIPO_LICITACAO", ftString, 40, "LICIT"},
        {"NUMERO_LICITACAO", ftString, 9, "PROCLIC"},
        {"INCISO", ftString, 40, "INCISO"},
        {"CONTRATO", ftString, 7, "CONTRATO"},
        {"TERMO", ftString, 8, "TERMO"},
        {"INICIO_CONTRATO", ftDate, 0, "VIGENI"},
        {"FIM_CONTRATO", ftDate, 0, "VIGENF"},
        {"CONVENIO", ftInteger, 0, "CONVENIO"},
        {"CONVENIO_ANO", ftInteger, 0, "ANO"},
        {"PROCESSO_CONTRATACAO", ftString, 20, "PROC"},
    }};

// The liquidations of one commitment, oldest first; rows with the same DATAE come in no fixed
// order. The left join keeps a liquidation whose CODIF_RESPATESTO matches no DESFOR row, with
// RESPONSAVEL null. PKEMP is selected as well as filtered because the link to qryEmpenho works on
// that column.
const TQueryDesign kLiquidacoes{
    "qryLiquidacoes",
    {
        "select V.PKEMP, V.NUMSUB as NUMERO, V.DATAE as DATA, V.VADEM as VALOR, V.VENCI, D.NOME as RESPONSAVEL",
        "from VIEWLIQ V",
        "left join DESFOR D on D.CODIF = V.CODIF_RESPATESTO",
        "where V.PKEMP = :PKEMP",
        "order by V.DATAE  ",
    },
    {
        {"PKEMP", ftInteger, 0, "PKEMP"},
        {"NUMERO", ftInteger, 0, "NUMSUB"},
        {"DATA", ftDateTime, 0, "DATAE"},
        {"VALOR", ftFloat, 0, "VADEM"},
        {"VENCI", ftDateTime, 0, "VENCI"},
        {"RESPONSAVEL", ftString, 50, "NOME"},
    }};

// The payments of one commitment by payment date. VALPAGO is the payment less the discount of the
// instalment with the same PKEMP and NUMSUB: VAPAG 100 and DESCO 15 give 85. The left joins keep a
// payment that has no instalment or payment order; its columns from there are null, and so is
// VALPAGO when DESCO is null. SUBORD leads from the instalment to its order, so an instalment in
// two SUBORD rows gives two result rows.
const TQueryDesign kPagamentos{
    "qryPagamentos",
    {
        "select O.ORDPGSEQ, O.ORDPG, D.PKEMP, P.NUMLIQ, D.NUMSUB as PARCELA, D.DTPAG as DATA, D.VAPAG as VALOR,",
        "       P.DESCO as DESCONTO,",
        "       (D.VAPAG - P.DESCO) as VALPAGO",
        "from VIEWVAPAG D",
        "left join DESSUB P on P.PKEMP = D.PKEMP and",
        "      P.NUMSUB = D.NUMSUB",
        "left join SUBORD S on S.PKEMP = D.PKEMP and",
        "      S.NUMSUB = D.NUMSUB",
        "left join ORDPAG O on O.ORDPG = S.ORDPG",
        "where D.PKEMP = :PKEMP",
        "order by D.DTPAG  ",
    },
    {
        {"ORDPGSEQ", ftInteger, 0, "ORDPGSEQ"},
        {"ORDPG", ftInteger, 0, "ORDPG"},
        {"PKEMP", ftInteger, 0, "PKEMP"},
        {"NUMLIQ", ftInteger, 0, "NUMLIQ"},
        {"PARCELA", ftInteger, 0, "PARCELA"},
        {"DATA", ftDateTime, 0, "DATA"},
        {"VALOR", ftFloat, 0, "VALOR"},
        {"DESCONTO", ftFloat, 0, "DESCONTO"},
        {"VALPAGO", ftFloat, 0, "VALPAGO"},
    }};

// The instalments still to be paid: VAPAG is null or 0, and the amount is above zero once rounded
// to cents, so a remainder of 0.004 is left out. The inner joins also drop an instalment without
// its liquidation or commitment. The liquidation is found by matching NUMLIQ of DESSUB with NUMSUB
// of VIEWLIQ; the instalment's own NUMSUB is a different number, shown as PARCELA. ANOEMPENHO
// prefers ANO_RESTO and falls back to the year of the commitment date. VALORLIQUIDO is the amount
// less the retention: 1000 and 150 give 850.
const TQueryDesign kParcelas{
    "qryParcelas",
    {
        "select A.PKEMP, C.NEMPG NUMEROEMPENHO, coalesce(C.ANO_RESTO, extract(year from C.DATAE)) ANOEMPENHO, A.NUMSUB PARCELA,",
        "       A.NUMLIQ LIQUIDACAO, A.DATAE DATAPARCELA, A.VENCI DATAVENCIMENTO, A.VADEM as VALORPARCELA, A.DESCO VALORRETENCAO,",
        "       A.VADEM - A.DESCO VALORLIQUIDO",
        "from DESSUB A",
        "inner join VIEWLIQ B on B.PKEMP = A.PKEMP and",
        "      B.NUMSUB = A.NUMLIQ",
        "inner join DESPES C on C.PKEMP = A.PKEMP",
        "where coalesce(A.VAPAG, 0) = 0 and",
        "      cast(A.VADEM as numeric(14,2)) > 0 and",
        "      A.PKEMP = :PKEMP   ",
    },
    {
        {"PKEMP", ftInteger, 0, "PKEMP"},
        {"NUMEROEMPENHO", ftInteger, 0, "NEMPG"},
        {"ANOEMPENHO", ftString, 6, "ANOEMPENHO"},
        {"PARCELA", ftInteger, 0, "NUMSUB"},
        {"LIQUIDACAO", ftInteger, 0, "NUMLIQ"},
        {"DATAPARCELA", ftDateTime, 0, "DATAE"},
        {"DATAVENCIMENTO", ftDateTime, 0, "VENCI"},
        {"VALORPARCELA", ftFloat, 0, "VADEM"},
        {"VALORRETENCAO", ftFloat, 0, "DESCO"},
        {"VALORLIQUIDO", ftFloat, 0, "VALORLIQUIDO"},
    }};

// The items of one liquidation. Both conditions are needed, since NUMLIQ is looked up within a
// commitment and PKEMP alone would mix the items of all its liquidations. The rows come in no
// fixed order, as there is no ORDER BY.
const TQueryDesign kItensLiquidacao{
    "qryItensLiquidacao",
    {
        "select A.ITEM, A.CADPRO CODIGOPRODUTO, A.QTD QUANTIDADE, A.UND UNIDADEMEDIDA, A.DESCR, A.VLUNIT, A.VLTOTAL",
        "from VIEWLIQ_ITEM A",
        "where A.PKEMP = :PKEMP and",
        "      A.NUMLIQ = :NUMLIQ",
    },
    {
        {"ITEM", ftInteger, 0, "ITEM"},
        {"CODIGOPRODUTO", ftString, 11, "CADPRO"},
        {"QUANTIDADE", ftFloat, 0, "QTD"},
        {"UNIDADEMEDIDA", ftString, 5, "UND"},
        {"DESCR", ftString, 1024, "DESCR"},
        {"VLUNIT", ftFloat, 0, "VLUNIT"},
        {"VLTOTAL", ftFloat, 0, "VLTOTAL"},
    }};

// The invoices recorded under one commitment and number. The number is matched with NUMSUB here,
// not NUMLIQ as for the items, so the parameter names of the two statements differ and
// GetNotasLiquidacao has to set this one.
const TQueryDesign kNotasLiquidacao{
    "qryNotasLiquidacao",
    {
        "select A.NOTA, A.SERIE, A.DTLAN DATANOTA, A.VALOR, A.CHAVE_NOTA",
        "from NOTA A",
        "where A.PKEMP = :PKEMP and",
        "      A.NUMSUB = :NUMSUB",
    },
    {
        {"NOTA", ftString, 12, "NOTA"},
        {"SERIE", ftString, 10, "SERIE"},
        {"DATANOTA", ftDateTime, 0, "DTLAN"},
        {"VALOR", ftFloat, 0, "VALOR"},
        {"CHAVE_NOTA", ftString, 50, "CHAVE_NOTA"},
    }};

// clang-format on

}  // namespace

// The same designs, in the same order, that the constructor registers; a query added to one
// belongs in the other too. The vector is built anew on each call, but the pointers lead to
// constants of this file that last until the program ends, so a caller may keep them.
std::vector<const TQueryDesign*> TServiceEmpenhos::Designs() {
  return {&kPesquisa, &kEmpenho,         &kLiquidacoes,    &kPagamentos,
          &kParcelas, &kItensLiquidacao, &kNotasLiquidacao};
}

// The base is constructed before the members, which is why the initializers can already call
// AddQuery. Each member stands for the query made from one design. Only the three queries that
// need nothing but the commitment's key are linked to qryEmpenho; the items and invoices also need
// a number that the master row does not hold, so they stay unlinked and are opened on request.
TServiceEmpenhos::TServiceEmpenhos(IServiceBaseContextPtr AContext)
    : TServiceBase(std::move(AContext)),
      qryPesquisa(AddQuery(kPesquisa)),
      qryEmpenho(AddQuery(kEmpenho)),
      qryLiquidacoes(AddQuery(kLiquidacoes)),
      qryPagamentos(AddQuery(kPagamentos)),
      qryParcelas(AddQuery(kParcelas)),
      qryItensLiquidacao(AddQuery(kItensLiquidacao)),
      qryNotasLiquidacao(AddQuery(kNotasLiquidacao)) {
  // The three details follow the commitment's key (data source dsEmpenho).
  for (auto* detail : {&qryLiquidacoes, &qryPagamentos, &qryParcelas})
    detail->MasterSource(&qryEmpenho, "PKEMP", "PKEMP");
}

// Lists commitments narrowed by the request's parameters, on top of the design's own conditions.
// Those keep rows whose VADEM is above zero after rounding to cents, which drops annulments stored
// as negative rows, and leave out reinforcements (REFORCO 'S'); both still count in the amounts of
// the commitment they point to. The condition on FD also removes a commitment without a DESDIS
// row, despite the left join. F, FON, V, L, CL and EC supply no selected column, so removing such
// a join changes no field but takes away an alias that a filter could name.
platform::TQuery& TServiceEmpenhos::GetEmpenhos(const std::map<std::string, std::string>& AParams) {
  // The query may still be open from an earlier call, so it is closed before the handler works on
  // it.
  qryPesquisa.Close();
  // The handler needs both the parameters and the query they apply to before HandlerParams can
  // combine them; Open below then works on that same query.
  FParamsHandler->QueryParams(AParams).Query(&qryPesquisa).HandlerParams();
  // Amounts in the rows come from subqueries over DESPES rows whose PKEMPA is the commitment's
  // PKEMP. With VADEM 1000, an annulment row of -200 and a reinforcement row of 300, VALOR_ANULADO
  // is 200, VALOR_REFORCADO 300 and VALOR_EMPENHADO_LIQUIDO 1100. VALOR_LIQUIDADO_LIQUIDO adds the
  // liquidations of the commitment to those of its 'DA' rows: 500 and -100 give 400. Each sum is
  // wrapped in coalesce because a sum over no rows is null and would make the whole expression
  // null. The query for one commitment computes these values the same way.
  return FParamsHandler->Open();
}

// Opens one commitment and, through the master link, its liquidations, payments and open
// instalments. The order matters: the key condition must be in the statement and the key set on
// all four queries before the master is opened. An AId that matches no commitment gives a query
// without rows, not an error, so the caller has to test for that.
platform::TQuery& TServiceEmpenhos::GetById(const std::string& AId) {
  qryEmpenho.Close();
  // AddLine changes the query's text for as long as the service lives. Without the flag a second
  // call would append another WHERE and leave a statement the database cannot parse.
  if (!FKeyLineAdded) {
    // The design ends in its joins, so a WHERE clause can follow as the last line. The parameter
    // :PKEMP appears in the statement only from here on, which is why it is set afterwards.
    qryEmpenho.AddLine("where E.PKEMP = :PKEMP");
    // Set only after AddLine has returned, so that if it throws, the next call tries again.
    FKeyLineAdded = true;
  }
  // The key is bound as text although PKEMP is an integer field; the conversion is left to the
  // database.
  qryEmpenho.SetParam("PKEMP", AId, ftString);
  // The details may still hold the rows of the commitment read before. They are closed and given
  // the new key while the master is closed too, so no detail is left on the old key when the
  // master opens.
  for (auto* detail : {&qryLiquidacoes, &qryPagamentos, &qryParcelas}) {
    detail->Close();
    detail->SetParam("PKEMP", AId, ftString);
  }
  // Opening the master opens its details for the same key.
  qryEmpenho.Open();
  // Only the master is returned. The details stay in their own members, and the next GetById
  // replaces the rows of all four.
  return qryEmpenho;
}

// Opens the items of liquidation ANumero of commitment AEmpenho. Both values go in as text, and
// both are set anew on each call, so nothing is carried over from the previous one. It does not
// depend on GetById having run, nor does it move the commitment opened there. A pair that matches
// nothing gives a query without rows.
platform::TQuery& TServiceEmpenhos::GetItensLiquidacao(const std::string& AEmpenho,
                                                       const std::string& ANumero) {
  qryItensLiquidacao.Close();
  qryItensLiquidacao.SetParam("PKEMP", AEmpenho, ftString);
  qryItensLiquidacao.SetParam("NUMLIQ", ANumero, ftString);
  // Opened last, when both parameters have their values; the rows are valid until the next call
  // closes this query.
  qryItensLiquidacao.Open();
  return qryItensLiquidacao;
}

// Works as GetItensLiquidacao does, on a query of its own, so the items and the invoices of a
// liquidation can be open at the same time. ANumero is compared with NUMSUB of NOTA.
platform::TQuery& TServiceEmpenhos::GetNotasLiquidacao(const std::string& AEmpenho,
                                                       const std::string& ANumero) {
  qryNotasLiquidacao.Close();
  qryNotasLiquidacao.SetParam("PKEMP", AEmpenho, ftString);
  qryNotasLiquidacao.SetParam("NUMSUB", ANumero, ftString);
  qryNotasLiquidacao.Open();
  // The reference leads to the service's own query, not to a copy, so the caller must finish
  // reading before asking for the invoices of another liquidation.
  return qryNotasLiquidacao;
}

}  // namespace vorn
