// Every statement the service runs, prepared against databases built from db/: the designs of
// every resource module, the query layer's own statements and those of the parts not built yet. A
// table or column the schema lacks fails here, in a test named after the statement.

#include "Data.Dictionary.Statements.h"
#include "Db.Connection.h"
#include "Db.Cursor.h"
#include "Db.Error.h"
#include "DesignedStatements.h"
#include "FbTestBed.h"
#include "Resources.Modules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

namespace vorn::test {
namespace {

constexpr int kYear = 2024;

struct TCase {
  std::string Name;
  std::string Text;
  bool Dictionary = false;
};

// The case as test listings show it: its statement's name.
void PrintTo(const TCase& ACase, std::ostream* AOut) {
  *AOut << ACase.Name;
}

std::vector<TCase> AllStatements() {
  std::vector<TCase> cases;
  for (const TResource* module : ResourceModules()) {
    for (const TQueryDesign* d : module->Designs) {
      cases.push_back({std::string(module->Name) + "." + d->Name, d->Text(), false});
    }
  }
  for (const auto& s : kCatalogueStatements)
    cases.push_back({std::string("Filtros.") + s.Name, s.Text, false});
  for (const auto& s : kDictionaryStatements)
    cases.push_back({std::string("Dicionario.") + s.Name, s.Text, true});
  for (const auto& s : AccountingStatements)
    cases.push_back({std::string(s.Name), std::string(s.Text), false});
  return cases;
}

// One bed per suite: an accounting database with the notifier's marker column, a dictionary.
class SchemaBed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!test::FbTestBed::Available()) return;
    Bed = std::make_unique<test::FbTestBed>(std::vector<int>{kYear});
    Bed->Exec(kYear, std::string(MarkerColumnDdl));
    Accounting = std::make_unique<platform::TDbConnection>();
    Accounting->Params(Bed->AccountingParams(kYear));
    Dictionary = std::make_unique<platform::TDbConnection>();
    Dictionary->Params(Bed->DictionaryParams());
  }
  static void TearDownTestSuite() {
    Accounting.reset();
    Dictionary.reset();
    Bed.reset();
  }
  void SetUp() override {
    if (!Bed) GTEST_SKIP() << "no Firebird test server configured";
  }

  static void Prepare(platform::TDbConnection& AConnection, std::string_view AText) {
    platform::Prepare(AConnection, {std::string(AText), {}});
  }

  static inline std::unique_ptr<test::FbTestBed> Bed;
  static inline std::unique_ptr<platform::TDbConnection> Accounting;
  static inline std::unique_ptr<platform::TDbConnection> Dictionary;
};

class SchemaTest : public SchemaBed, public ::testing::WithParamInterface<TCase> {};

TEST_P(SchemaTest, StatementPrepares) {
  const auto& statement = GetParam();
  try {
    Prepare(statement.Dictionary ? *Dictionary : *Accounting, statement.Text);
  } catch (const std::exception& e) {
    FAIL() << statement.Name << " does not prepare: " << e.what();
  }
}

// Numbered tests, so that CTest names each after its statement, e.g.
// "Designed/SchemaTest.StatementPrepares/Empenhos.qryPesquisa".
INSTANTIATE_TEST_SUITE_P(Designed, SchemaTest, ::testing::ValuesIn(AllStatements()));

// The check itself: a drifted statement is refused, and preparing runs nothing.
using SchemaCheck = SchemaBed;

TEST_F(SchemaCheck, MissingColumnFailsAndPreparingRunsNothing) {
  EXPECT_THROW(Prepare(*Accounting, "select E.NO_SUCH_COLUMN from DESPES E"),
               platform::EDatabaseError);
  EXPECT_THROW(Prepare(*Dictionary, "select X from NO_SUCH_TABLE"), platform::EDatabaseError);

  Bed->Exec(kYear, "insert into RATEIO_PAGAMENTO (PKEMP, NUMSUB, VALOR) values (1, 1, 10)");
  Prepare(*Accounting,
          "update rateio_pagamento set tramite_quillexa_enviado = 'S' where "
          "tramite_quillexa_enviado is null");
  const auto unmarked = Bed->Scalar(
      kYear, "select count(*) from RATEIO_PAGAMENTO where TRAMITE_QUILLEXA_ENVIADO is null");
  EXPECT_EQ(std::get<std::int64_t>(unmarked), 1);
}

}  // namespace
}  // namespace vorn::test
