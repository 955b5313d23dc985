/*
 * Holds SQL text as compile-time constants, with values passed in only as named parameters. The
 * dictionary statements select by attribute name or by command id, and the tables at the end pair
 * each text with a label for callers that walk them all. The catalogue statement answers with the
 * name of a field type as text, which CatalogueFieldType turns into a TFieldType. It tests the
 * column's domain before the base type, so a column of domain NRO gives ftCurrency whatever its
 * storage. Its parameter must arrive in upper case, because it is compared with
 * upper(RDB$FIELD_NAME), and view columns that carry a context are left out.
 */
#pragma once
// The statements the query layer runs on its own: the four questions it asks the data dictionary
// (dictionary database) and the look-up of a column's type in the database's own dictionary, the
// Firebird catalogue (accounting database). The code runs these constants; the schema test
// prepares them.

namespace vorn {

// The attribute name alone selects, so a name that occurs in several tables gives a row for each,
// in no set order. The inner join contributes no column, but it drops attributes whose table has
// no entry.
inline constexpr const char* kAttributeDescription =
    "select atr.descricao_atr\n"
    "  from doc_dicionario_atributo atr\n"
    " inner join doc_dicionario_tabela tbl on tbl.id_tbl = atr.id_tbl_atr\n"
    " where atr.nome_atr = :nome_atr";

// The value read here is itself SQL: the planner renders it into the list statement as the
// condition of a command filter, so it can bring its own macros and parameter markers with it.
inline constexpr const char* kCommandSQL =
    "select fat.sql_fat from doc_filtro_atributo fat where id_fat = :id_fat";

// The planner needs this name to type the values bound to a command. A command linked to no
// attribute gives no row, because the join is an inner one. The line breaks inside the pieces
// matter: adjacent literals are joined as they stand, so without the first one the text would read
// "FATinner join".
inline constexpr const char* kCommandAttributeName =
    "select ATR.NOME_ATR\n"
    "from DOC_FILTRO_ATRIBUTO FAT\n"
    "inner join DOC_DICIONARIO_ATRIBUTO ATR on FAT.ID_ATR_FAT = ATR.ID_ATR\n"
    "where FAT.ID_FAT = :ID_FAT";

// Reads the filter row alone, so a command without an attribute still has its description found.
inline constexpr const char* kCommandDescription =
    "select fat.descricao_fat\n"
    "  from doc_filtro_atributo fat\n"
    " where fat.id_fat = :id_fat";

// Column type by name, searched in every table; domains of the accounting database decide first.
inline constexpr const char* kFirebirdFieldType =
    "select distinct             case               when RF.RDB$FIELD_SOURCE = 'INTER' then "
    "'ftInteger'               when RF.RDB$FIELD_SOURCE = 'NRO' then 'ftCurrency'            "
    "   when substring(RF.RDB$FIELD_SOURCE from 1 for 2) in ('VC', 'CH') then 'ftString'     "
    "          when substring(RF.RDB$FIELD_SOURCE from 1 for 4) in ('MEMO') then "
    "'ftWideMemo'               when RF.RDB$FIELD_SOURCE = 'SINT' then 'ftSmallInt'          "
    "     when RF.RDB$FIELD_SOURCE = 'BINT' then 'ftLargeInt'               when "
    "(RF.RDB$FIELD_SOURCE = 'DATAHORA') or (RF.RDB$FIELD_SOURCE = 'DATAHORAINCLUSAO') or "
    "(RF.RDB$FIELD_SOURCE = 'DTA_INC') then 'ftDateTime'               when "
    "RF.RDB$FIELD_SOURCE = 'DATA' then 'ftDate'               when RF.RDB$FIELD_SOURCE = "
    "'HORA' then 'ftTime'               else case F.RDB$FIELD_TYPE                      when "
    "7 then case F.RDB$FIELD_SUB_TYPE                                    when 0 then "
    "'ftSmallInt'                                    when 1 then 'ftCurrency'                "
    "                    when 2 then 'ftCurrency'                                  end       "
    "               when 8 then case F.RDB$FIELD_SUB_TYPE                                    "
    "when 0 then 'ftInteger'                                    when 1 then 'ftCurrency'     "
    "                               when 2 then 'ftCurrency'                                 "
    " end                      when 9 then 'ftString'                      when 10 then "
    "'ftCurrency'                      when 12 then 'ftDate'                      when 13 "
    "then 'ftTime'                      when 14 then 'ftString'                      when 16 "
    "then case F.RDB$FIELD_SUB_TYPE                                     when 0 then "
    "'ftLargeInt'                                     when 1 then 'ftCurrency'               "
    "                      when 2 then 'ftCurrency'                                   end    "
    "                  when 27 then 'ftCurrency'                      when 35 then "
    "'ftDateTime'                      when 37 then 'ftString'                      when 40 "
    "then 'ftString'                      when 45 then 'ftString'                      when "
    "261 then 'ftString'                      else 'ftString'                    end         "
    "    end as DATA_TYPE from RDB$RELATION_FIELDS RF inner join RDB$FIELDS F on "
    "(F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE) where upper(RF.RDB$FIELD_NAME) = :nome_coluna "
    "and RDB$VIEW_CONTEXT is null order by RDB$FIELD_POSITION";

// Both members are plain pointers that own nothing, so an entry must point to text of static
// lifetime, such as the constants above.
struct TNamedStatement {
  const char* Name;
  const char* Text;
};

// Run on the dictionary database.
inline constexpr TNamedStatement kDictionaryStatements[] = {
    {"GetAttributeDescription", kAttributeDescription},
    {"GetCommandSQL", kCommandSQL},
    {"GetCommandAttributeName", kCommandAttributeName},
    {"GetCommandDescription", kCommandDescription},
};

// Run on the accounting database of a fiscal year.
inline constexpr TNamedStatement kCatalogueStatements[] = {
    {"FirebirdFieldType", kFirebirdFieldType},
};

}  // namespace vorn
