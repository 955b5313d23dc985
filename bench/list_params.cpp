// Cost of many list entries: the CPU time of this process for one list request whose "fields",
// "sort", "commands" or set of values holds N entries, parsed and planned on the
// authorized-employee list as its module designs it, then run on a test bed on the server named by
// VORN_TEST_FB_* (the statement prepared, its values bound, its rows read). The server's own work
// is not counted.
//   vorn_bench_list_params [REPEAT] [N...]   (default 3, then 1000 4000 8000)

#include "Data.Dictionary.Impl.h"
#include "Db.Connection.h"
#include "Db.Cursor.h"
#include "FbTestBed.h"
#include "List.Lookups.h"
#include "List.Plan.h"
#include "Measure.h"
#include "Resources.Modules.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::bench;

namespace {

constexpr int kYear = 2045;

// Command 1 narrows the list by partner.
constexpr const char* kDictionary = R"(
insert into DOC_DICIONARIO_TABELA (ID_TBL, NOME_TBL, DESCRICAO_TBL) values (1, 'DESFOR_AUT_APP', 'Autorizados');
insert into DOC_DICIONARIO_ATRIBUTO (ID_ATR, ID_TBL_ATR, NOME_ATR, DESCRICAO_ATR) values (1, 1, 'CODIF_SOCIO', 'Sócio');
insert into DOC_DICIONARIO_ATRIBUTO (ID_ATR, ID_TBL_ATR, NOME_ATR, DESCRICAO_ATR) values (2, 1, 'CPF', 'CPF do funcionário');
insert into DOC_FILTRO_ATRIBUTO (ID_FAT, ID_ATR_FAT, DESCRICAO_FAT, SQL_FAT) values (1, 1, 'Sócio', 'A.CODIF_SOCIO ?');
)";

constexpr const char* kRows = R"(
insert into DESFOR (CODIF, NOME) values (10, 'EMPRESA DEZ');
insert into DESFOR (CODIF, NOME) values (101, 'MARIA');
insert into DESFOR_AUT_APP (CODIF, CODIF_SOCIO, CPF) values (10, 101, '11122233344');
)";

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& AValue) { return AValue.tv_sec + AValue.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// AEntry(i) for i in [0, ACount), joined with ASeparator.
template <typename F>
std::string Entries(int ACount, char ASeparator, F&& AEntry) {
  std::string text;
  for (int i = 0; i < ACount; ++i) {
    if (i) text += ASeparator;
    text += AEntry(i);
  }
  return text;
}

// The list parameter AName holding ACount entries "<APrefix><i>", and the switch ASwitch when
// given.
TQueryParams Numbered(const char* AName, const char* APrefix, int ACount,
                      const char* ASwitch = nullptr) {
  TQueryParams params{
      {AName, Entries(ACount, ';', [&](int i) { return APrefix + std::to_string(i); })}};
  if (ASwitch) params[ASwitch] = "";
  return params;
}

struct TCase {
  const char* Name;
  TQueryParams (*Params)(int ACount);
};

const TCase kCases[] = {
    {"fields entries", [](int ACount) { return Numbered("fields", "A.CPF,ne,", ACount); }},
    {"sort items",
     [](int ACount) {
       return TQueryParams{{"sort", Entries(ACount, ';', [](int) { return "A.CPF"; })}};
     }},
    {"set values",
     [](int ACount) {
       return TQueryParams{{"fields", "A.CPF,nseq," + Entries(ACount, ',', [](int i) {
                                        return std::to_string(i);
                                      })}};
     }},
    // Entries that ask the database: the catalogue for a type, the dictionary for a command or a
    // description.
    {"typed fields",
     [](int ACount) { return Numbered("fields", "A.CODIF,ne,", ACount, "x-find-data-type"); }},
    {"commands", [](int ACount) { return Numbered("commands", "1,ne,", ACount); }},
    {"described fields",
     [](int ACount) {
       return Numbered("fields", "A.CPF,ne,", ACount, "x-generate-filter-description");
     }},
};

// One request: the entries parsed and planned on the list's design, the plan run and read.
// Returns the rows read, or -1 when the server refuses the statement (its message on stderr).
long Request(platform::TDbConnection& AConnection, const IDataDictionaryPtr& ADictionary,
             const TQueryParams& AParams) {
  const TQueryDesign& design = *FindResourceModule("Funcionarios.Autorizados")->Designs.front();
  try {
    TPlanLookups lookups = RememberingLookups(
        [&] { return ADictionary; },
        [&](const std::string& AColumn) { return CatalogueFieldType(AConnection, AColumn); });
    platform::TCursorSpec spec;
    spec.Name = design.Name;
    spec.Statement = PlanList({design.Lines, design.Fields, design.Slots},
                              ParseListRequest(AParams, false), lookups)
                         .Statement;
    spec.Fields = design.Fields;
    long rows = 0;
    for (platform::TCursor cursor(AConnection, spec); !cursor.Eof(); cursor.Next()) ++rows;
    return rows;
  } catch (const std::exception& e) {
    std::string message = e.what();
    std::replace(message.begin(), message.end(), '\n', ' ');
    std::fprintf(stderr, "    refused: %.200s\n", message.c_str());
    return -1;
  }
}

}  // namespace

int Run(int argc, char** argv) {
  const int repeat = argc > 1 ? std::atoi(argv[1]) : 3;
  std::vector<int> counts;
  for (int i = 2; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {1000, 4000, 8000};
  test::FbTestBed bed({kYear});
  bed.Exec(kYear, kRows);
  bed.ExecDictionary(kDictionary);
  platform::TDbConnection connection, dictionaryConnection;
  connection.Params(bed.AccountingParams(kYear));
  dictionaryConnection.Params(bed.DictionaryParams());
  const IDataDictionaryPtr dictionary = std::make_shared<TDataDictionaryImpl>(dictionaryConnection);
  Request(connection, dictionary, {});  // connects and warms the statement cache

  std::printf("CPU time of one list request (median of %d), the server's work not counted\n",
              repeat);
  for (const auto& c : kCases) {
    for (const int count : counts) {
      const auto params = c.Params(count);
      std::vector<double> times;
      long rows = 0;
      for (int i = 0; i < repeat; ++i) {
        const double start = CpuSeconds();
        rows = Request(connection, dictionary, params);
        times.push_back(CpuSeconds() - start);
      }
      std::printf("  %5d %-15s %9.1f ms  (%zu bytes of query value, %s)\n", count, c.Name,
                  Median(times) * 1e3, params.begin()->second.size(),
                  rows < 0 ? "refused by the server" : (std::to_string(rows) + " rows").c_str());
      std::fflush(stdout);
    }
  }
  return 0;
}

int main(int argc, char** argv) {
  return vorn::bench::RunReportingErrors(Run, argc, argv);
}
