/*
 * Builds list statements for tests to hand to the query layer. Each builder returns its own
 * TWorkedDesign, filled with the lines, the slots where the text already has clauses to continue,
 * and one declared field for each selected column, in select order. A test can add fields with
 * AddField and then takes the TListDesign from Design(). The functions are inline so that several
 * test sources can include the header.
 */
#pragma once
// The three shapes of list statement a plan meets, with their declared fields: the contract list
// (no WHERE, no macro), a commitment list (ends in a WHERE clause) and the fuel-refill list (WHERE
// clause, then "!filters" before its ORDER BY). They are the tests' own, on tables of
// db/accounting/schema.sql, so the query layer is tested without any resource.

#include "List.Plan.h"

#include <string>
#include <vector>

namespace vorn::test {

inline platform::TFieldDef Field(std::string AName, platform::TFieldType AType, int ASize,
                                 std::string AOrigin) {
  return {.Name = std::move(AName), .DataType = AType, .Size = ASize, .Origin = std::move(AOrigin)};
}

// A designed statement: its lines, declared fields and slots.
struct TWorkedDesign {
  std::vector<std::string> Lines;
  std::vector<platform::TFieldDef> Fields;
  platform::TStatementSlots Slots;

  // Call this after the last AddField, since a field added later is not sure to be seen by the
  // design already taken.
  TListDesign Design() const { return {Lines, Fields, Slots}; }
  // Returns the object itself so that calls can be chained. When the chain starts from a
  // temporary, such as NewContractList().AddField(...), store the result by value: a reference to
  // it would dangle once the statement ends.
  TWorkedDesign& AddField(platform::TFieldDef AField) {
    Fields.push_back(std::move(AField));
    return *this;
  }
};

// The only "where" in this text belongs to the subselect in the select list. The statement itself
// has none, so Slots keeps its defaults and the first filter has to open the clause.
inline TWorkedDesign NewContractList() {
  using enum platform::TFieldType;
  TWorkedDesign query;
  // clang-format off
  query.Lines = {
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
  };
  query.AddField(Field("CODIGO", ftString, 7, "CODIGO"));
  query.AddField(Field("ANO", ftInteger, 0, "ANO"));
  query.AddField(Field("EMPRESA", ftInteger, 0, "EMPRESA"));
  query.AddField(Field("NOME", ftString, 80, "NOME"));
  query.AddField(Field("CODIGOFORNECEDOR", ftInteger, 0, "CODIF"));
  // NOME is also the origin of the field NOME above, which comes from TABEMPRESA and not from
  // DESFOR, so an origin alone does not identify a field.
  query.AddField(Field("RAZAOSOCIAL", ftString, 50, "NOME"));
  query.AddField(Field("FANTASIA", ftString, 50, "NOM_FANT"));
  query.AddField(Field("DATAASSINATURA", ftDate, 0, "DTASSI"));
  query.AddField(Field("FUNDAMENTOLEGAL", ftString, 15, "FLEGAL"));
  query.AddField(Field("MODALIDADE", ftString, 20, "MODALI"));
  query.AddField(Field("PROCESSO", ftString, 20, "NPROLI"));
  query.AddField(Field("DESCRICAO", ftString, 60, "OBJETO"));
  query.AddField(Field("DESCRICAOCOMPLETA", ftWideMemo, 0, "OBJETO_COMPLETO"));
  query.AddField(Field("VALORCONTRATO", ftFloat, 0, "VALCON"));
  // This is the sum of EMPENHADOANT and EMPENHADO, so there is no single column to name as its
  // origin.
  query.AddField(Field("VALOREMPENHADO", ftFMTBcd, 0, "VALOREMPENHADO"));
  query.AddField(Field("VALORLIQUIDADO", ftFMTBcd, 0, "VALORLIQUIDADO"));
  query.AddField(Field("VALORADITADO", ftFMTBcd, 0, "ADITADO"));
  query.AddField(Field("VALORSALDOAEMPENHAR", ftFMTBcd, 0, "SALDOEMPENHAR"));
  query.AddField(Field("VALORSALDOALIQUIDAR", ftFMTBcd, 0, "SALDOLIQUIDAR"));
  query.AddField(Field("VIGENCIAINICIAL", ftDate, 0, "VIGENI"));
  query.AddField(Field("VIGENCIAFINAL", ftDate, 0, "VIGENCIAFINAL"));
  // clang-format on
  return query;
}

// Commitments with their supplier; the text ends in a WHERE clause, declared so that every
// filter is an "and" line. CODIF is not declared: a command's value tied to it is text unless types
// are looked up.
inline TWorkedDesign NewCommitmentList() {
  using enum platform::TFieldType;
  TWorkedDesign query;
  // The last line must stay inside the WHERE clause: the "and" lines are appended straight after
  // it.
  query.Lines = {
      "select E.PKEMP, E.NEMPG as EMPENHO, cast(E.DATAE as date) as DT_EMP, F.NOME",
      "from DESPES E",
      "left join DESFOR F on F.CODIF = E.CODIF",
      "where cast(E.VADEM as numeric(14,2)) > 0 and",
      "      coalesce(E.REFORCO, 'N') <> 'S'",
  };
  query.Slots = {.ConditionsFollowWithAnd = true};
  query.AddField(Field("PKEMP", ftInteger, 0, "PKEMP"));
  query.AddField(Field("EMPENHO", ftInteger, 0, "NEMPG"));
  // The cast makes this a computed column, so its origin is DT_EMP and not DATAE, whereas EMPENHO
  // keeps its source column NEMPG.
  query.AddField(Field("DT_EMP", ftDate, 0, "DT_EMP"));
  query.AddField(Field("NOME", ftString, 50, "NOME"));
  return query;
}

// The text has parameters of its own, cpf_numeros and cpf_formatado, which need values besides
// those of the filters. The "or" between them is in parentheses because "and" binds tighter:
// without them, an added filter would restrict only the second comparison.
inline TWorkedDesign NewFuelRefillList() {
  using enum platform::TFieldType;
  TWorkedDesign query;
  // clang-format off
  query.Lines = {
      "select s.pk_cadorc, s.numorc, s.ano, s.num, s.dtorc, s.descr, s.codif_rp, f.codif, f.insmf, f.nomefor,",
      "       c.descr as nome_ccusto, c.placa, v.modelo, coalesce(v.tipo_marcador, 'Hodômetro') as tipo_marcador, s.fk_motor,",
      "       m.cod, m.nome, i.pk_icadorc, i.itemorc, i.cadpro, p.disc1, p.unid1, u.descricao, i.qtd, i.abast_hash",
      "  from icadorc i",
      " inner join cadorc s on i.fk_cadorc = s.pk_cadorc",
      " inner join centrocusto c on c.pk_centrocusto = i.fk_centrocusto",
      " inner join cadest p on p.pk_cadest = i.fk_cadest",
      " inner join cadunimedida u on u.pk_cadunimedida = p.fk_cadunimedida",
      " left join veiculo v on v.pk_veiculo = c.fk_veiculo",
      " left join motor m on m.pk_motor = s.fk_motor",
      " left join desfor f on f.db = s.db and f.codif = coalesce(s.codif_rp, s.codif)",
      " where (s.status = 'AB')",
      "   and (s.autorizacao_abastecimento = 'S')",
      "   and (p.tipopro = 'C')",
      "   and (i.abast_data is null)",
      "   and (m.cpf = :cpf_numeros or m.cpf = :cpf_formatado)",
      " !filters",
      " order by s.dtorc, s.pk_cadorc, i.itemorc ",
  };
  // Filters take the place of "!filters", ahead of the ORDER BY, and sort items continue the
  // existing list after a comma. A sort on i.qtd therefore only decides between rows equal in
  // s.dtorc, s.pk_cadorc and i.itemorc.
  query.Slots = {.ConditionsFollowWithAnd = true, .OrderFollowsWithComma = true};
  // Names are declared in upper case although the text selects them in lower case, because SQL
  // folds unquoted names to upper case.
  query.AddField(Field("PK_CADORC", ftLargeint, 0, "PK_CADORC"));
  query.AddField(Field("NUMORC", ftString, 8, "NUMORC"));
  query.AddField(Field("ANO", ftString, 4, "ANO"));
  query.AddField(Field("NUM", ftString, 5, "NUM"));
  query.AddField(Field("DTORC", ftDateTime, 0, "DTORC"));
  query.AddField(Field("DESCR", ftString, 1024, "DESCR"));
  query.AddField(Field("CODIF_RP", ftInteger, 0, "CODIF_RP"));
  // This is the supplier the join found, not the header's own s.codif. With codif_rp 20 and codif
  // 10 it is 20; with codif_rp null it is 10. It is null when no supplier matches, as the join is
  // a left one.
  query.AddField(Field("CODIF", ftInteger, 0, "CODIF"));
  query.AddField(Field("INSMF", ftString, 18, "INSMF"));
  query.AddField(Field("NOMEFOR", ftString, 255, "NOMEFOR"));
  query.AddField(Field("NOME_CCUSTO", ftString, 60, "NOME_CCUSTO"));
  query.AddField(Field("PLACA", ftString, 7, "PLACA"));
  query.AddField(Field("MODELO", ftString, 45, "MODELO"));
  // Nine characters are just enough for the default "Hodômetro", which takes ten bytes in UTF-8.
  // The default covers both a vehicle without a marker and a cost centre without a vehicle.
  query.AddField(Field("TIPO_MARCADOR", ftString, 9, "TIPO_MARCADOR"));
  query.AddField(Field("FK_MOTOR", ftLargeint, 0, "FK_MOTOR"));
  query.AddField(Field("COD", ftInteger, 0, "COD"));
  query.AddField(Field("NOME", ftString, 50, "NOME"));
  query.AddField(Field("PK_ICADORC", ftLargeint, 0, "PK_ICADORC"));
  query.AddField(Field("ITEMORC", ftInteger, 0, "ITEMORC"));
  query.AddField(Field("CADPRO", ftString, 11, "CADPRO"));
  query.AddField(Field("DISC1", ftString, 1024, "DISC1"));
  query.AddField(Field("UNID1", ftString, 5, "UNID1"));
  query.AddField(Field("DESCRICAO", ftString, 30, "DESCRICAO"));
  query.AddField(Field("QTD", ftFloat, 0, "QTD"));
  query.AddField(Field("ABAST_HASH", ftString, 50, "ABAST_HASH"));
  // clang-format on
  return query;
}

}  // namespace vorn::test
