#pragma once
// The ten-column table of the list benchmarks and its rows, made with one execute block.

#include <string>

namespace vorn::bench {

inline constexpr const char* kTable = R"(
create table BENCH_ROWS (
  ID integer not null primary key, QTD integer, VALOR double precision, TAXA double precision,
  DT date, VENC date, CRIADO timestamp, ALTERADO timestamp, NOME varchar(60), OBS varchar(120)))";

inline std::string FillBlock(long ARows) {
  return "execute block as declare I integer = 0; begin while (I < " + std::to_string(ARows) +
         ") do begin insert into BENCH_ROWS values (:I, mod(:I, 97), :I * 1.25, 1.0 / (:I + 3), "
         "dateadd(mod(:I, 3650) day to date '2015-01-01'), dateadd(mod(:I, 365) day to date "
         "'2024-01-01'), dateadd(:I second to timestamp '2024-01-01 08:00:00.123'), "
         "dateadd(:I millisecond to timestamp '2024-06-30 23:59:59.999'), 'FORNECEDOR AÇÃO Nº ' "
         "|| :I, 'Observação do registro ' || :I || ' com texto um pouco mais longo para o "
         "campo'); "
         "I = I + 1; end end";
}

inline std::string Select(long ARows) {
  return "select ID, QTD, VALOR, TAXA, DT, VENC, CRIADO, ALTERADO, NOME, OBS from BENCH_ROWS "
         "where ID < " +
         std::to_string(ARows);
}

}  // namespace vorn::bench
