#pragma once
// The text of the workflow step ("trâmite") filed for a payment, and the body that carries it.

#include "Db.Types.h"

#include <map>
#include <string>
#include <string_view>

namespace vorn {

struct TPlaceholder {
  std::string_view Name;    // as written in the template, e.g. "[NUM_EMPENHO]"
  std::string_view Column;  // the payment column that replaces it
};

// In the order the replacements are made.
inline constexpr TPlaceholder kPlaceholders[] = {
    {"[NUM_EMPENHO]", "numero_empenho"},
    {"[DATA_PAGTO]", "data_pagamento"},
    {"[VALOR_TOTAL]", "valor_pago"},
    {"[DESCONTOS]", "valor_descontado"},
    {"[VALOR_LIQUIDO]", "valor_liquidado"},
    {"[NUM_LICITACAO]", "numero_licitacao"},
    {"[NUM_CONTRATO]", "contrato_sequencial"},
    {"[NUM_NOTA]", "nota"},
    {"[SERIE_NOTA]", "serie"},
};

// A column's value as the step shows it, in the Brazilian forms: dates "dd/mm/yyyy" (a time of
// day other than midnight follows as "hh:mm:ss"), decimals in plain notation with a decimal
// comma and no trailing zeros, null as empty text.
std::string ValueText(const platform::TValue& AValue);

// The template with every placeholder replaced (case-sensitive, in the order of kPlaceholders)
// by the text of its column in AColumns (missing columns give empty text), its lines joined with
// " <br><br/> ". Line breaks are CR LF, LF or CR; a final one adds no line; a separator goes
// before a line only when the text so far is not blank, so leading empty lines vanish.
std::string TramiteText(std::string_view ATemplate,
                        const std::map<std::string, std::string, std::less<>>& AColumns);

// Every occurrence of AFrom replaced by ATo, left to right; replaced text is not searched again.
void ReplaceAll(std::string& AText, std::string_view AFrom, std::string_view ATo);

// {"tipo_ftr":5,"id_dst_ftr":0,"texto_ftr":AText}, characters below 32 and above 127 written as
// \u escapes, so the body is plain ASCII.
std::string TramiteBody(std::string_view AText);

}  // namespace vorn
