// Purchase orders of the fiscal year, narrowed by the generic list parameters, and the items of
// one order.

#include "Resources.Modules.h"

namespace vorn {

using enum platform::TFieldType;

namespace {

// The statements line for line as designed, kept out of automatic formatting. The order list has
// no WHERE clause of its own: the first filter opens one on a new last line.
// clang-format off
const TQueryDesign kPedidos{
    "qryPedidos",
    {
        "select P.ID_CADPED, P.NUMPED as NUMEROPEDIDO, P.CONTRATO, P.PROCLIC as PROCESSO, P.OBS as DESCRICAO,",
        "       P.DATPED as DATAPEDIDO, P.CODCCUSTO as CODIGOCENTROCUSTO, CC.DESCR as DESCRICAOCENTROCUSTO,",
        "       P.INTERE as INTERESSADORESPOSAVEL, P.CONDPGTO as CONDICAOPAGAMENTO, P.PROZOENTREGA as PRAZOENTREGA,",
        "       P.DATPREVPAG as PREVISAOPAGAMENTO,",
        "       case",
        "         when P.ENTROU = 'S' then 'Sim'",
        "         else 'Não'",
        "       end as PEDIDOENTREGUE",
        "from CADPED P",
        "left join DESFOR F on F.CODIF = P.CODIF",
        "left join CENTROCUSTO CC on CC.CODCCUSTO = P.CODCCUSTO",
    },
    {
        {"ID_CADPED", ftFloat, 0, "ID_CADPED"},
        {"NUMEROPEDIDO", ftString, 8, "NUMPED"},
        {"CONTRATO", ftString, 7, "CONTRATO"},
        {"PROCESSO", ftString, 9, "PROCLIC"},
        {"DESCRICAO", ftMemo, 0, "OBS"},
        {"DATAPEDIDO", ftDateTime, 0, "DATPED"},
        {"CODIGOCENTROCUSTO", ftInteger, 0, "CODCCUSTO"},
        {"DESCRICAOCENTROCUSTO", ftString, 60, "DESCR"},
        {"INTERESSADORESPOSAVEL", ftString, 45, "INTERE"},
        {"CONDICAOPAGAMENTO", ftString, 150, "CONDPGTO"},
        {"PRAZOENTREGA", ftString, 150, "PROZOENTREGA"},
        {"PREVISAOPAGAMENTO", ftDate, 0, "DATPREVPAG"},
        {"PEDIDOENTREGUE", ftFixedChar, 3, "PEDIDOENTREGUE"},
    }};

const TQueryDesign kItens{
    "qryItens",
    {
        "select I.ITEM, I.CADPRO as CODIGOPRODUTO, PR.DISC1 as DESCRICAOPRODUTO, PR.UNID1 as UNIDADEMEDIDA, I.QTD,",
        "       I.PRCUNT as VALORUNITARIO, I.PRCTOT as VALORTOTAL, I.QTDENT as QUANTIDADEENTREGUE,",
        "       I.PRCTOTENT as VALORTOTALENTREGUE, I.QTDANU as QUANTIDADEANULADA, I.PRCTOTANU as VALORTOTALANULADO",
        "from ICADPED I",
        "left join CADEST PR on PR.CADPRO = I.CADPRO",
        "where I.ID_CADPED = :ID_CADPED",
    },
    {
        {"ITEM", ftInteger, 0, "ITEM"},
        {"CODIGOPRODUTO", ftString, 11, "CADPRO"},
        {"DESCRICAOPRODUTO", ftString, 1024, "DISC1"},
        {"UNIDADEMEDIDA", ftString, 5, "UNID1"},
        {"QTD", ftFloat, 0, "QTD"},
        {"VALORUNITARIO", ftFloat, 0, "PRCUNT"},
        {"VALORTOTAL", ftFloat, 0, "PRCTOT"},
        {"QUANTIDADEENTREGUE", ftFloat, 0, "QTDENT"},
        {"VALORTOTALENTREGUE", ftFloat, 0, "PRCTOTENT"},
        {"QUANTIDADEANULADA", ftFloat, 0, "QTDANU"},
        {"VALORTOTALANULADO", ftFloat, 0, "PRCTOTANU"},
    }};
// clang-format on

const TResource kResource{
    "Pedidos",
    {&kPedidos, &kItens},
    {
        {.Method = "GET",
         .Path = "/pedidos",
         .Summary = "List purchase orders",
         .Design = &kPedidos,
         .ListParams = true,
         .Description = "Purchase orders of the year; filter and sort with the alias P (CADPED), "
                        "e.g. P.CODIF for the orders of one supplier."},
        // The order number is read before the database is reached: a malformed one costs no
        // database work.
        {.Method = "GET",
         .Path = "/pedidos/:id/itens",
         .Summary = "Items of a purchase order",
         .Design = &kItens,
         .Params = {{"id", "ID_CADPED", TPathConversion::Int64}},
         .Description = "The items of the order whose key (ID_CADPED) the path names; an order "
                        "without items, or no such order, answers an empty list."},
    }};

}  // namespace

const TResource& PedidosResource() {
  return kResource;
}

}  // namespace vorn
