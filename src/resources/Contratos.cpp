// Contracts of the fiscal year with their supplier, amounts and term, and the items of contracts;
// both lists are narrowed only by the generic list parameters.

#include "Resources.Modules.h"

namespace vorn {

using enum platform::TFieldType;

namespace {

// The statements line for line as designed, kept out of automatic formatting. Neither has a WHERE
// clause of its own (the sub-select of VIGENCIAFINAL sits in the select list), so the first filter
// opens one on a new last line.
// clang-format off
const TQueryDesign kContratos{
    "qryContratos",
    {
        "select C.CODIGO, C.ANO, C.EMPRESA, E.NOME, C.CODIF as CODIGOFORNECEDOR, F.NOME as RAZAOSOCIAL, F.NOM_FANT as FANTASIA,",
        "       C.DTASSI as DATAASSINATURA, C.FLEGAL as FUNDAMENTOLEGAL, C.MODALI as MODALIDADE, C.NPROLI as PROCESSO,",
        "       C.OBJETO as DESCRICAO, C.OBJETO_COMPLETO as DESCRICAOCOMPLETA, C.VALCON as VALORCONTRATO,",
        "       (C.EMPENHADOANT + C.EMPENHADO) as VALOREMPENHADO,",
        "       (C.LIQUIDADOANT + C.LIQUIDADO) as VALORLIQUIDADO, C.ADITADO as VALORADITADO,",
        "       C.SALDOEMPENHAR as VALORSALDOAEMPENHAR, C.SALDOLIQUIDAR as VALORSALDOALIQUIDAR, C.VIGENI as VIGENCIAINICIAL, coalesce((select max(CA.DATAENCERRAMENTO)",
        "                                                                                                                              from CONTRATOSADITAMENTO CA",
        "                                                                                                                              where CA.CONTRATO = C.CODIGO), C.VIGENF) as VIGENCIAFINAL",
        "from CONTRATOS C",
        "inner join TABEMPRESA E on E.EMPRESA = C.EMPRESA",
        "inner join DESFOR F on F.CODIF = C.CODIF",
    },
    {
        {"CODIGO", ftString, 7, "CODIGO"},
        {"ANO", ftInteger, 0, "ANO"},
        {"EMPRESA", ftInteger, 0, "EMPRESA"},
        {"NOME", ftString, 80, "NOME"},
        {"CODIGOFORNECEDOR", ftInteger, 0, "CODIF"},
        {"RAZAOSOCIAL", ftString, 50, "NOME"},
        {"FANTASIA", ftString, 50, "NOM_FANT"},
        {"DATAASSINATURA", ftDate, 0, "DTASSI"},
        {"FUNDAMENTOLEGAL", ftString, 15, "FLEGAL"},
        {"MODALIDADE", ftString, 20, "MODALI"},
        {"PROCESSO", ftString, 20, "NPROLI"},
        {"DESCRICAO", ftString, 60, "OBJETO"},
        {"DESCRICAOCOMPLETA", ftMemo, 0, "OBJETO_COMPLETO"},
        {"VALORCONTRATO", ftFloat, 0, "VALCON"},
        {"VALOREMPENHADO", ftFMTBcd, 0, "VALOREMPENHADO"},
        {"VALORLIQUIDADO", ftFMTBcd, 0, "VALORLIQUIDADO"},
        {"VALORADITADO", ftFMTBcd, 0, "ADITADO"},
        {"VALORSALDOAEMPENHAR", ftFMTBcd, 0, "SALDOEMPENHAR"},
        {"VALORSALDOALIQUIDAR", ftFMTBcd, 0, "SALDOLIQUIDAR"},
        {"VIGENCIAINICIAL", ftDate, 0, "VIGENI"},
        {"VIGENCIAFINAL", ftDate, 0, "VIGENCIAFINAL"},
    }};

// The statement has no condition of its own, so a request without a filter lists the items of
// every contract. The contract's code is not among the selected columns, so a row does not tell
// which contract it belongs to; a caller who needs one contract has to filter on I.CONTRATO. There
// is no ordering either, so the database may return the rows in any order unless the request sorts
// them. Each field goes by the alias of the select list and names the table's column last:
// CODIGOPRODUTO comes from CADPRO.
const TQueryDesign kItens{
    "qryItens",
    {
        "select I.ITEM, I.CADPRO as CODIGOPRODUTO, I.DESCR as DESCRICAOPRODUTO, I.UND as UNIDADEMEDIDA, I.QTD,",
        "       I.VLUNIT as VALORUNITARIO, I.VLTOTAL as VALORTOTAL",
        "from CONTRATOSITEMLICIT I  ",
    },
    {
        {"ITEM", ftInteger, 0, "ITEM"},
        {"CODIGOPRODUTO", ftString, 11, "CADPRO"},
        {"DESCRICAOPRODUTO", ftString, 1024, "DESCR"},
        {"UNIDADEMEDIDA", ftString, 3, "UND"},
        {"QTD", ftFloat, 0, "QTD"},
        {"VALORUNITARIO", ftFloat, 0, "VLUNIT"},
        {"VALORTOTAL", ftFloat, 0, "VLTOTAL"},
    }};
// clang-format on

const TResource kResource{
    "Contratos",
    {&kContratos, &kItens},
    {
        {.Method = "GET",
         .Path = "/contratos",
         .Summary = "List contracts",
         .Design = &kContratos,
         .ListParams = true,
         .Description =
             "Contracts of the year with their entity, supplier, amounts and term (the "
             "latest closing date of their amendments). Filter and sort with the aliases "
             "C (CONTRATOS), E (TABEMPRESA) and F (DESFOR), e.g. C.EMPRESA or C.CODIF."},
        {.Method = "GET",
         .Path = "/contratos/itens",
         .Summary = "List contract items",
         .Design = &kItens,
         .ListParams = true,
         .Description = "Items of the contracts; narrow them to one contract with a filter on "
                        "I.CONTRATO (alias I, CONTRATOSITEMLICIT)."},
    }};

}  // namespace

// Both routes take the list parameters and have no path part. The contract list joins TABEMPRESA
// and DESFOR with inner joins, so a contract without a matching row in either is left out. Its end
// of term is the latest closing date of the amendments, and VIGENF only when there is none: with
// VIGENF 2023-12-31 and amendments closing on 2024-06-30 and 2024-12-31, the answer gives
// 2024-12-31.
const TResource& ContratosResource() {
  // kResource keeps the addresses of both designs, so they must live as long as it does. It is
  // built during static initialization; code that runs earlier in another file must not read it.
  return kResource;
}

}  // namespace vorn
