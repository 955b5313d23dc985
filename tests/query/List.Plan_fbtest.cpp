// List plans and the data dictionary against a live Firebird: accounting and dictionary databases
// built from db/, with rows of each test's own.
#include "Data.Dictionary.Impl.h"
#include "Db.Connection.h"
#include "Db.Cursor.h"
#include "Db.Error.h"
#include "FbTestBed.h"
#include "List.Lookups.h"
#include "List.Plan.h"
#include "Request.Params.Error.h"
#include "TestSources.h"
#include "Utils.DataSetUtils.h"
#include "WorkedExamples.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorn::test {
namespace {

using platform::TDate;
using platform::TDateTime;
using platform::TFieldType;

// The bed, its rows and the accounting connection are all keyed by this year, so SetUpTestSuite
// and SetUp must use the same one.
constexpr int kYear = 2024;

// Every test only reads: one bed with its rows serves the whole suite.
class TListPlanDb : public ::testing::Test {
 protected:
  // Without a server this returns with Bed still null, which is what SetUp reads to skip each
  // test. The rows go in once, so a test that wrote to them would change what the tests after it
  // see.
  static void SetUpTestSuite() {
    if (!test::FbTestBed::Available()) return;
    Bed = std::make_unique<test::FbTestBed>(std::vector<int>{kYear});
    // A filter reaches its attribute through ID_ATR_FAT; filters 8 and 11 have none and hold a
    // complete condition without "?". The "?" in the others marks where the request's condition
    // goes. The blank description of OBJETO and the spaces around "Fornecedor" are there on
    // purpose: tests below expect the attribute's name for the first and trimmed text for the
    // second.
    Bed->ExecDictionary(R"(
      insert into DOC_DICIONARIO_TABELA (ID_TBL, NOME_TBL, DESCRICAO_TBL) values (1, 'CONTRATOS', 'Contratos');
      insert into DOC_DICIONARIO_ATRIBUTO (ID_ATR, ID_TBL_ATR, NOME_ATR, DESCRICAO_ATR) values (1, 1, 'ANO', 'Ano do contrato');
      insert into DOC_DICIONARIO_ATRIBUTO (ID_ATR, ID_TBL_ATR, NOME_ATR, DESCRICAO_ATR) values (2, 1, 'NOME', 'Nome do fornecedor');
      insert into DOC_DICIONARIO_ATRIBUTO (ID_ATR, ID_TBL_ATR, NOME_ATR, DESCRICAO_ATR) values (3, 1, 'CODIF', 'Código do fornecedor');
      insert into DOC_DICIONARIO_ATRIBUTO (ID_ATR, ID_TBL_ATR, NOME_ATR, DESCRICAO_ATR) values (4, 1, 'OBJETO', '   ');
      insert into DOC_DICIONARIO_ATRIBUTO (ID_ATR, ID_TBL_ATR, NOME_ATR, DESCRICAO_ATR) values (5, 1, 'DATAENCERRAMENTO', 'Encerramento');
      insert into DOC_FILTRO_ATRIBUTO (ID_FAT, ID_ATR_FAT, DESCRICAO_FAT, SQL_FAT) values (7, 3, '  Fornecedor  ', 'E.CODIF ?');
      insert into DOC_FILTRO_ATRIBUTO (ID_FAT, ID_ATR_FAT, DESCRICAO_FAT, SQL_FAT) values (8, null, 'Empenhos com valor', 'E.VADEM > 0');
      insert into DOC_FILTRO_ATRIBUTO (ID_FAT, ID_ATR_FAT, DESCRICAO_FAT, SQL_FAT) values (9, 5, 'Aditado com encerramento', 'exists (select 1 from CONTRATOSADITAMENTO CA where CA.CONTRATO = C.CODIGO and CA.DATAENCERRAMENTO ?)');
      insert into DOC_FILTRO_ATRIBUTO (ID_FAT, ID_ATR_FAT, DESCRICAO_FAT, SQL_FAT) values (10, 3, 'Fornecedor do contrato', 'C.CODIF ?');
      insert into DOC_FILTRO_ATRIBUTO (ID_FAT, ID_ATR_FAT, DESCRICAO_FAT, SQL_FAT) values (11, null, 'Acima de mil', 'C.VALCON > 1000');
      insert into DOC_FILTRO_ATRIBUTO (ID_FAT, ID_ATR_FAT, DESCRICAO_FAT, SQL_FAT) values (12, 1, 'Ano', 'C.ANO ?');
    )");
    // The expected rows of the tests hang on small differences here. C004 is the only contract of
    // 2023, and C002 has the second code but the earliest VIGENI of 2024, so sorting by date
    // differs from sorting by code. C006 has an amendment without a closing date, while C001, C004
    // and C005 have no amendment. O1 and O2 lie one second apart around 10:00:00. Changing a value
    // means tracing it through the tables of cases below.
    Bed->Exec(kYear, R"(
      insert into TABEMPRESA (EMPRESA, NOME) values (1, 'PREFEITURA');
      insert into DESFOR (CODIF, NOME) values (10, 'SILVA COMERCIO');
      insert into DESFOR (CODIF, NOME) values (11, 'JOAO SANTOS');
      insert into DESFOR (CODIF, NOME) values (12, 'MARIA SILVA');
      insert into CONTRATOS (CODIGO, ANO, EMPRESA, CODIF, DTASSI, VALCON, VIGENI) values ('C001', 2024, 1, 10, '2024-03-05', 500, '2024-03-05');
      insert into CONTRATOS (CODIGO, ANO, EMPRESA, CODIF, DTASSI, VALCON, VIGENI) values ('C002', 2024, 1, 11, '2024-03-06', 1500.5, '2024-01-10');
      insert into CONTRATOS (CODIGO, ANO, EMPRESA, CODIF, DTASSI, VALCON, VIGENI) values ('C003', 2024, 1, 12, '2024-04-01', 2000, '2024-06-01');
      insert into CONTRATOS (CODIGO, ANO, EMPRESA, CODIF, DTASSI, VALCON, VIGENI) values ('C004', 2023, 1, 10, '2023-12-01', 10, '2023-12-01');
      insert into CONTRATOS (CODIGO, ANO, EMPRESA, CODIF, DTASSI, VALCON, VIGENI) values ('C005', 2024, 1, 10, '2024-05-01', 1000.5, '2024-05-01');
      insert into CONTRATOS (CODIGO, ANO, EMPRESA, CODIF, DTASSI, VALCON, VIGENI) values ('C006', 2024, 1, 12, '2024-07-01', 7, '2024-07-01');
      insert into CONTRATOSADITAMENTO (CONTRATO, DATAENCERRAMENTO) values ('C002', '2024-12-31');
      insert into CONTRATOSADITAMENTO (CONTRATO, DATAENCERRAMENTO) values ('C003', '2025-01-31');
      insert into CONTRATOSADITAMENTO (CONTRATO, DATAENCERRAMENTO) values ('C006', null);
      insert into CONTRATOSITEMLICIT (CONTRATO, ITEM, QTD) values ('C001', 1, 1);
      insert into CONTRATOSITEMLICIT (CONTRATO, ITEM, QTD) values ('C001', 2, 2.5);
      insert into CONTRATOSITEMLICIT (CONTRATO, ITEM, QTD) values ('C001', 3, 3);
      insert into DESPES (PKEMP, NEMPG, DATAE, VADEM, CODIF) values (1, 15, '2024-03-05', 100, 10);
      insert into DESPES (PKEMP, NEMPG, DATAE, VADEM, CODIF) values (2, 16, '2024-03-06', 250, 11);
      insert into DESPES (PKEMP, NEMPG, DATAE, VADEM, CODIF) values (3, 17, '2024-04-01', 0, 12);
      insert into DESPES (PKEMP, NEMPG, DATAE, VADEM, CODIF, REFORCO) values (4, 18, '2024-05-01', 80, 12, 'S');
      insert into CADORC (NUMORC, DTORC) values ('O1', '2024-03-05 09:59:59');
      insert into CADORC (NUMORC, DTORC) values ('O2', '2024-03-05 10:00:00');
      insert into CADORC (NUMORC, DTORC) values ('O3', '2024-03-06 08:00:00');
    )");
  }

  // Bed is static, so without this it would live on until the program's static objects are
  // destroyed.
  static void TearDownTestSuite() { Bed.reset(); }

  // GTEST_SKIP returns from SetUp, so the lines after it can use Bed without another check, and
  // the body of the test does not run.
  void SetUp() override {
    if (!Bed) GTEST_SKIP() << "no Firebird test server configured";
    Accounting.Params(Bed->AccountingParams(kYear));
    DictionaryConnection.Params(Bed->DictionaryParams());
    Dictionary = std::make_shared<TDataDictionaryImpl>(DictionaryConnection);
  }

  // A plain statement on the accounting database.
  static TWorkedDesign Statement(std::vector<std::string> ALines) {
    // With no fields declared, the type of a value can come only from the column's name or the
    // catalogue, which is what the typing tests need. A test that wants a declared type adds the
    // field itself.
    return {.Lines = std::move(ALines), .Fields = {}, .Slots = {}};
  }

  // The dictionary of the bed; the catalogue of the accounting database.
  TPlanLookups Lookups() {
    // Both functions hold this fixture's pointer, so the lookups must not outlive the test. The
    // dictionary and the catalogue are asked over separate connections, as they live in separate
    // databases.
    return RememberingLookups(
        [this] { return Dictionary; },
        [this](const std::string& AColumn) { return CatalogueFieldType(Accounting, AColumn); });
  }

  // Parses the request first and then plans it. The lookups are made anew for each call, so
  // nothing one plan has looked up reaches another through them.
  TListPlan Plan(const TWorkedDesign& ADesign, const TQueryParams& AParams, bool APaged = false) {
    TPlanLookups lookups = Lookups();
    return PlanList(ADesign.Design(), ParseListRequest(AParams, APaged), lookups);
  }

  // Plans AParams on ADesign (paged when asked), runs the plan and returns AColumn of every row.
  std::vector<std::string> Rows(const TWorkedDesign& ADesign, const TQueryParams& AParams,
                                const std::string& AColumn = "CODIGO", bool APaged = false) {
    return RowsOf(ADesign, Plan(ADesign, AParams, APaged), AColumn);
  }

  // Runs a plan that is already made, so that a test can check its bindings and its rows without
  // planning twice. Values come back as text in cursor order, which lets an integer key such as
  // PKEMP be compared with "1".
  std::vector<std::string> RowsOf(const TWorkedDesign& ADesign, const TListPlan& APlan,
                                  const std::string& AColumn) {
    // The statement comes from the plan, but the field definitions come from the design, so both
    // must belong to the same list.
    platform::TCursorSpec spec;
    spec.Statement = APlan.Statement;
    spec.Fields = ADesign.Fields;
    platform::TCursor rows(Accounting, spec);
    std::vector<std::string> values;
    for (; !rows.Eof(); rows.Next())
      values.push_back(TDataSetUtils::AsString(rows.FieldValue(AColumn)));
    return values;
  }

  // The binding of AName in APlan.
  static const platform::TBinding& Binding(const TListPlan& APlan, const std::string& AName) {
    // The result refers into APlan, so the caller keeps the plan in a variable while using it. A
    // name that is not bound throws, which fails the test with that name instead of reading a
    // binding that does not exist.
    for (const auto& binding : APlan.Statement.Bindings)
      if (binding.Name == AName) return binding;
    throw std::invalid_argument("no binding " + AName);
  }

  static inline std::unique_ptr<test::FbTestBed> Bed;
  // GoogleTest makes a new fixture object for each test, so these connections are not shared
  // between tests as Bed is.
  platform::TDbConnection Accounting;
  platform::TDbConnection DictionaryConnection;
  // Declared after the connection it is built on, so this pointer is released before that
  // connection is destroyed.
  IDataDictionaryPtr Dictionary;
};

using Codes = std::vector<std::string>;

TEST_F(TListPlanDb, DataDictionaryAnswersItsFourQuestions) {
  TDataDictionaryImpl dictionary(DictionaryConnection);
  EXPECT_EQ(dictionary.GetAttributeDescription("ANO"), "Ano do contrato");
  EXPECT_EQ(dictionary.GetAttributeDescription("OBJETO"), "OBJETO");  // blank description
  EXPECT_EQ(dictionary.GetAttributeDescription("XYZ"), "XYZ");        // not described
  EXPECT_EQ(dictionary.GetCommandSQL("7"), "E.CODIF ?");
  EXPECT_EQ(dictionary.GetCommandSQL("99"), "");
  EXPECT_EQ(dictionary.GetCommandSQL("007"), "E.CODIF ?");  // ids are bound as text
  // Command 7 points to attribute 3, whose name is CODIF. Command 8 has a null attribute, so there
  // is no name to give.
  EXPECT_EQ(dictionary.GetCommandAttributeName("7"), "CODIF");
  EXPECT_EQ(dictionary.GetCommandAttributeName("8"), "");
  // The stored text has two spaces on either side; the description comes back trimmed.
  EXPECT_EQ(dictionary.GetCommandDescription("7"), "Fornecedor");
  EXPECT_EQ(dictionary.GetCommandDescription("99"), "");
}

TEST_F(TListPlanDb, ARequestsLookupsAskTheSettingsDictionaryDatabase) {
  // The definition is registered once per set of pools: start from this bed's settings file.
  test::TestSources().Pools.Remove("CONTROLE_FLUXO_POOLED");
  // The settings must be written after the old definition is removed and before RequestLookups is
  // called, or the lookups could work with the definition of an earlier bed.
  Bed->WriteSettings();
  const TWorkedDesign contracts = NewContractList();
  std::vector<std::string> codes;
  {
    TPlanLookups lookups = RequestLookups(test::TestSources(), Accounting);
    const TListPlan plan = PlanList(
        contracts.Design(),
        ParseListRequest({{"commands", "10,eq,12"}, {"sort", "C.CODIGO"}}, false), lookups);
    // The rows are read inside the block but compared after it, so the lookups are gone by then
    // whatever the comparison gives.
    codes = RowsOf(contracts, plan, "CODIGO");
  }  // frees the dictionary's pooled connection before the bed goes
  // Command 10 is "C.CODIF ?", and supplier 12 has the contracts C003 and C006.
  EXPECT_EQ(codes, (std::vector<std::string>{"C003", "C006"}));
  // Takes out the definition that points to this bed, so that later users of the shared pools do
  // not get it. EXPECT_EQ does not end the test, so a mismatch above still leads here.
  test::TestSources().Pools.Remove("CONTROLE_FLUXO_POOLED");
}

TEST_F(TListPlanDb, BlankCommandIdNeverReachesTheDatabase) {
  platform::TDbConnection unreachable;
  unreachable.Params({.Server = "127.0.0.1",
                      .Port = "1",
                      .Database = "/nowhere.fdb",
                      .User = "SYSDBA",
                      .Password = "x",
                      .CharacterSet = "NONE"});
  TDataDictionaryImpl dictionary(unreachable);
  EXPECT_EQ(dictionary.GetCommandSQL(""), "");
  EXPECT_EQ(dictionary.GetCommandSQL("   "), "");
  // The counterpart of the two checks above: an id that is not blank does go to the connection and
  // fails. This shows that the blank ones were answered without it.
  EXPECT_THROW(dictionary.GetCommandSQL("7"), platform::EDatabaseError);
}

TEST_F(TListPlanDb, CommandsOfTheCommitmentListTakeTheirTextFromTheDictionary) {
  struct TCase {
    std::string Commands;
    std::vector<std::string> Lines;
  };
  // The lines are compared character for character, double spaces included. A list names one
  // parameter for each value, such as COMMAND_0_0 and COMMAND_0_1 for "1,2", and puts each on a
  // line of its own. An interval uses a first and a second name on a single line.
  const TCase cases[] = {
      {"7,eq,123", {" and E.CODIF  = :COMMAND_0"}},
      {"8", {" and E.VADEM > 0"}},
      {"7,nseq,1,2", {" and E.CODIF   not  in (", ":COMMAND_0_0", ", :COMMAND_0_1", ")"}},
      {"7,gap,1,2", {" and E.CODIF   between :FIRST_VALUE_COMMAND_0 and :SECOND_VALUE_COMMAND_0"}},
      {"7,nnull;8", {" and E.CODIF  is not null", " and E.VADEM > 0"}},
      {"7,nc,x", {" and E.CODIF   not  like :COMMAND_0"}},
      {"7,yeq,2024", {" and extract(year from E.CODIF ?) = :COMMAND_0"}},
  };
  const TWorkedDesign commitments = NewCommitmentList();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Commands);
    std::string text;
    // The design's lines are joined without a leading line break, and each expected line is then
    // added after one. This also checks that planning leaves the design's own lines unchanged and
    // in front.
    for (const auto& line : commitments.Lines) text += (text.empty() ? "" : "\n") + line;
    for (const auto& line : c.Lines) text += "\n" + line;
    EXPECT_EQ(Plan(commitments, {{"commands", c.Commands}}).Statement.Text, text);
  }
  // The value of command 7 is typed from its attribute CODIF: a string unless types are looked
  // up, then the integer of the catalogue.
  const TListPlan plain = Plan(commitments, {{"commands", "7,eq,123"}});
  EXPECT_EQ(Binding(plain, "COMMAND_0").Value, platform::TValue(std::string("123")));
  const TListPlan typed = Plan(commitments, {{"commands", "7,eq,123"}, {"x-find-data-type", ""}});
  // The switch changes the value as well as the type: the text "123" is converted to a 32-bit
  // integer.
  EXPECT_EQ(Binding(typed, "COMMAND_0").Value, platform::TValue(std::int32_t{123}));
  EXPECT_EQ(Binding(typed, "COMMAND_0").Type, TFieldType::ftInteger);
}

// That leaves commitment 1 of SILVA COMERCIO and commitment 2 of JOAO SANTOS for the conditions to
// choose from. Commitment 4 has a value of 80 and would pass command 8, so its absence shows that
// the added conditions narrow the statement's own where and do not replace it.
TEST_F(TListPlanDb, TheCommitmentListOpensWithItsConditionsAfterItsOwnWhere) {
  struct TCase {
    TQueryParams Params;
    Codes Expected;
  };
  // Commitments 3 (no value) and 4 (a reinforcement) are left out by the statement itself.
  const TCase cases[] = {
      {{{"sort", "E.PKEMP"}}, {"1", "2"}},
      {{{"fields", "E.PKEMP,seq,1,3"}}, {"1"}},
      {{{"fields", "E.PKEMP,nseq,1"}}, {"2"}},
      {{{"fields", "F.NOME,c,SILVA"}}, {"1"}},
      {{{"fields", "F.NOME,nnull"}, {"sort", "E.PKEMP,desc"}}, {"2", "1"}},
      {{{"commands", "7,eq,11"}, {"x-find-data-type", ""}}, {"2"}},
      {{{"commands", "8;7,nseq,11"}}, {"1"}},
  };
  for (const auto& c : cases) {
    // The case's parameters, flattened to name=value pairs, so that a failure shows which request
    // it came from.
    std::string trace;
    for (const auto& [name, value] : c.Params) trace += name + "=" + value + "&";
    SCOPED_TRACE(trace);
    EXPECT_EQ(Rows(NewCommitmentList(), c.Params, "PKEMP"), c.Expected);
  }
}

// Conditions are joined with "and": the year 2024 and a name containing SILVA leave suppliers 10
// and 12 without C004. An interval includes both ends, so "gap,C002,C004" gives three contracts
// and "ngap,C002,C005" only C001 and C006. "nbegin" with "eeq" drops SILVA COMERCIO but keeps
// MARIA SILVA.
TEST_F(TListPlanDb, FiltersCommandsSortAndPagingSelectTheRows) {
  struct TCase {
    TQueryParams Params;
    // Whether the request is parsed as a paged one. If not, "limit" has no effect: the last case
    // asks for 2 and gets all six contracts.
    bool Paged;
    // Compared in order. The cases here that expect several rows carry a sort, because SQL
    // promises no order without one.
    Codes Expected;
  };
  // Command 11 keeps values above 1000, so C005 with 1000.5 just passes, and command 12 adds the
  // year. Command 9 asks for an amendment: its list mixes two date formats and finds C002 and
  // C003. With "null" it finds only C006, since contracts without an amendment have no row for
  // "exists" to find. In the first paged case an offset of 1 skips C001, and a limit of 2 then
  // takes C002 and C003.
  const TCase cases[] = {
      {{{"sort", "C.CODIGO"}}, false, {"C001", "C002", "C003", "C004", "C005", "C006"}},
      {{{"fields", "C.ANO,eq,2024;F.NOME,c,SILVA"}, {"sort", "C.CODIGO,desc"}},
       false,
       {"C006", "C005", "C003", "C001"}},
      {{{"fields", "C.ANO,eq,2024"}, {"sort", "C.VIGENI,desc"}},
       false,
       {"C006", "C003", "C005", "C001", "C002"}},
      {{{"fields", "C.CODIGO,seq,C002,C004,C999"}, {"sort", "C.CODIGO"}}, false, {"C002", "C004"}},
      {{{"fields", "C.CODIGO,nseq,C002,C004"}, {"sort", "C.CODIGO desc"}},
       false,
       {"C006", "C005", "C003", "C001"}},
      {{{"fields", "C.CODIGO,gap,C002,C004"}, {"sort", "C.CODIGO"}},
       false,
       {"C002", "C003", "C004"}},
      {{{"fields", "C.CODIGO,ngap,C002,C005"}, {"sort", "C.CODIGO"}}, false, {"C001", "C006"}},
      {{{"fields", "F.NOME,begin,JO"}}, false, {"C002"}},
      {{{"fields", "F.NOME,nbegin,SILVA;F.NOME,eeq,SILVA"}, {"sort", "C.CODIGO"}},
       false,
       {"C003", "C006"}},
      {{{"fields", "C.DTASSI,meq,3"}, {"sort", "C.CODIGO"}}, false, {"C001", "C002"}},
      {{{"fields", "C.DTASSI,yeq,2023"}}, false, {"C004"}},
      {{{"fields", "C.VALCON,ge,1000;C.VALCON,le,1000"}}, false, {}},
      {{{"fields", "C.VALCON,ge,500;C.VALCON,le,500"}}, false, {"C001"}},
      {{{"fields", "C.VALCON,gt,500;C.VALCON,lt,500"}}, false, {}},
      {{{"fields", "C.CODIGO"}}, false, {}},  // no value: compared with NULL
      {{{"commands", "10,eq,12"}, {"sort", "C.CODIGO"}}, false, {"C003", "C006"}},
      {{{"commands", "11;12,eq,2024"}, {"sort", "C.CODIGO"}}, false, {"C002", "C003", "C005"}},
      {{{"commands", "9,seq,31/12/2024,2025-01-31"}, {"sort", "C.CODIGO"}},
       false,
       {"C002", "C003"}},
      {{{"commands", "9,null"}}, false, {"C006"}},
      // Paging windows over the ordered rows.
      {{{"sort", "C.CODIGO"}, {"limit", "2"}, {"offset", "1"}}, true, {"C002", "C003"}},
      {{{"sort", "C.CODIGO"}, {"limit", "4"}}, true, {"C001", "C002", "C003", "C004"}},
      {{{"sort", "C.CODIGO"}, {"offset", "5"}}, true, {"C006"}},
      {{{"sort", "C.CODIGO"}, {"limit", "2"}, {"ignore-pagination", "S"}},
       true,
       {"C001", "C002", "C003", "C004", "C005", "C006"}},
      {{{"sort", "C.CODIGO"}, {"limit", "2"}},
       false,
       {"C001", "C002", "C003", "C004", "C005", "C006"}},
  };
  for (const auto& c : cases) {
    std::string trace;
    for (const auto& [name, value] : c.Params) trace += name + "=" + value + "&";
    SCOPED_TRACE(trace);
    EXPECT_EQ(Rows(NewContractList(), c.Params, "CODIGO", c.Paged), c.Expected);
  }
}

// Rows both plans and runs, so these checks leave open which of the two steps throws.
TEST_F(TListPlanDb, CommandFailuresEndTheRequest) {
  // An unknown id places a bare condition that the database rejects.
  EXPECT_THROW(Rows(NewContractList(), {{"commands", "99"}}), platform::EDatabaseError);
  // A value for a command whose text has no "?" has no parameter to go to.
  try {
    Rows(NewContractList(), {{"commands", "11,eq,5"}});
    // Reached only if nothing was thrown; without it a request that succeeds would pass the test
    // unnoticed.
    ADD_FAILURE() << "accepted";
  } catch (const std::exception& e) {
    // The catch takes any standard exception, so the check is that its message names the parameter
    // left without a place.
    EXPECT_NE(std::string(e.what()).find("COMMAND_0"), std::string::npos) << e.what();
  }
}

TEST_F(TListPlanDb, ValuesAreTypedFromFieldsDateLikeNamesOrTheCatalogue) {
  struct TCase {
    std::vector<std::string> Statement;
    TQueryParams Params;
    // A binding is named after the column without its alias, in the letter case of the request,
    // with a number added: "s.dtorc" gives "dtorc_0".
    std::string Param;
    TFieldType BoundAs;
    Codes Expected;
    std::string Column;
  };
  const std::vector<std::string> contracts{"select C.CODIGO from CONTRATOS C"};
  const std::vector<std::string> orders{"select s.NUMORC from CADORC s"};
  // O2 lies exactly on 10:00:00, so "ge" includes it and "lt" leaves only O1; the second form
  // omits the seconds. In the EMPRESA cases every contract has company 1 and supplier 11 alone
  // selects C002, so the rows agree and only the bound type shows the effect of the switch.
  const TCase cases[] = {
      // A date-like name asks the catalogue even without "x-find-data-type"; three shapes.
      {contracts,
       {{"fields", "C.DTASSI,eq,2024-03-05"}},
       "DTASSI_0",
       TFieldType::ftDate,
       {"C001"},
       "CODIGO"},
      {contracts,
       {{"fields", "C.DTASSI,eq,05.03.2024"}},
       "DTASSI_0",
       TFieldType::ftDate,
       {"C001"},
       "CODIGO"},
      {contracts,
       {{"fields", "C.DTASSI,eq,05/03/2024"}},
       "DTASSI_0",
       TFieldType::ftDate,
       {"C001"},
       "CODIGO"},
      {orders,
       {{"fields", "s.dtorc,ge,05/03/2024 10:00:00"}},
       "dtorc_0",
       TFieldType::ftDateTime,
       {"O2", "O3"},
       "NUMORC"},
      {orders,
       {{"fields", "s.dtorc,lt,2024-03-05 10:00"}},
       "dtorc_0",
       TFieldType::ftDateTime,
       {"O1"},
       "NUMORC"},
      // Other names are text unless the caller asks for lookups (an empty value will do).
      {contracts,
       {{"fields", "C.EMPRESA,eq,1;C.CODIF,eq,11"}},
       "EMPRESA_0",
       TFieldType::ftString,
       {"C002"},
       "CODIGO"},
      {contracts,
       {{"fields", "C.EMPRESA,eq,1;C.CODIF,eq,11"}, {"x-find-data-type", ""}},
       "EMPRESA_0",
       TFieldType::ftInteger,
       {"C002"},
       "CODIGO"},
      // ANO is an integer in one table and text in another: bound as text.
      {contracts,
       {{"fields", "C.ANO,eq,2023"}, {"x-find-data-type", "S"}},
       "ANO_0",
       TFieldType::ftString,
       {"C004"},
       "CODIGO"},
      // A currency column is bound as text.
      {contracts,
       {{"fields", "C.VALCON,eq,1500.5"}, {"x-find-data-type", ""}},
       "VALCON_0",
       TFieldType::ftString,
       {"C002"},
       "CODIGO"},
  };
  for (const auto& c : cases) {
    std::string trace;
    for (const auto& [name, value] : c.Params) trace += name + "=" + value + "&";
    SCOPED_TRACE(trace);
    const TWorkedDesign design = Statement(c.Statement);
    const TListPlan plan = Plan(design, c.Params);
    // Type and rows are checked on the same plan, because a value bound as text can still select
    // the right rows through the database's own conversion.
    EXPECT_EQ(Binding(plan, c.Param).Type, c.BoundAs);
    EXPECT_EQ(RowsOf(design, plan, c.Column), c.Expected);
  }
}

TEST_F(TListPlanDb, FloatFieldsTakeADecimalPoint) {
  TWorkedDesign items = Statement({"select I.ITEM, I.QTD from CONTRATOSITEMLICIT I"});
  items.AddField(test::Field("ITEM", TFieldType::ftInteger, 0, "ITEM"));
  // Declaring QTD as a float types its value from the design, with no switch in the request. Of
  // the quantities 1, 2.5 and 3, items 2 and 3 are at least 2.5.
  items.AddField(test::Field("QTD", TFieldType::ftFloat, 0, "QTD"));
  const TListPlan plan = Plan(items, {{"fields", "I.QTD,ge,2.5"}, {"sort", "I.ITEM"}});
  EXPECT_EQ(RowsOf(items, plan, "ITEM"), (Codes{"2", "3"}));
  EXPECT_EQ(Binding(plan, "QTD_0").Value, platform::TValue(2.5));
}

// A date-like name such as dt_pagamento asks the catalogue without the switch, while NADA needs it
// to be looked up. The last request names a real date column but writes the year first with
// slashes, which is none of the three date formats accepted above.
TEST_F(TListPlanDb, MissingColumnsAndUnreadableValuesFailTheRequest) {
  const TWorkedDesign contracts = Statement({"select C.CODIGO from CONTRATOS C"});
  try {
    Rows(contracts, {{"fields", "x.dt_pagamento,eq,2024-01-01"}});
    ADD_FAILURE() << "accepted";
  } catch (const std::runtime_error& e) {
    // The message is compared word for word, so changing its wording where it is thrown breaks
    // this test.
    EXPECT_STREQ(e.what(),
                 "[RequestParams] No field was find in database with the name dt_pagamento");
  }
  EXPECT_THROW(Rows(contracts, {{"fields", "C.NADA,eq,1"}, {"x-find-data-type", ""}}),
               std::runtime_error);
  EXPECT_THROW(Rows(contracts, {{"fields", "C.DTASSI,eq,2024/03/05"}}), EQueryParamsError);
}

// These requests are planned but never run, so they can name columns such as C.X that the table
// does not have. A name the dictionary does not describe, or describes with blanks, appears as it
// is.
TEST_F(TListPlanDb, FilterDescriptionInEveryFormat) {
  const TWorkedDesign contracts = Statement({"select C.CODIGO from CONTRATOS C"});
  struct TCase {
    TQueryParams Params;
    std::string Description;
  };
  // Months 3 and 12 become "mar" and "dez", while 13 has no name and stays a number. Commands are
  // described by the dictionary's text: "10,eq,1" gives that text alone, while "12,gt,2000" adds
  // the condition and its value. The spacing counts too, as in the two spaces before "entre".
  const TCase cases[] = {
      {{{"fields", "C.ANO,eq,2024;F.NOME,c,SILVA"}},
       "Ano do contrato igual a 2024, Nome do fornecedor que contenha SILVA"},
      {{{"fields", "C.OBJETO,gt,a;C.XYZ,ge,b;C.ANO,lt,c;C.ANO,le,d;C.ANO,ne,e"}},
       "OBJETO seja maior que a, XYZ maior ou igual a b, Ano do contrato menor que c, "
       "Ano do contrato menor ou igual a d, Ano do contrato diferente de e"},
      {{{"fields", "C.X,begin,a;C.X,nbegin,b;C.X,nc,c;C.X,eeq,d;C.X,neeq,e"}},
       "X que comece com a, X que não comece com b, X que não contenha c, X que termine com d, "
       "X que não termine com e"},
      {{{"fields", "C.X,nnull;C.X,null;C.X,seq,1,2;C.X,nseq,3"}},
       "X não nulo, X nulo, X seja (1, 2), X não seja (3)"},
      {{{"fields", "C.X,gap,1,2;C.X,ngap,3,4"}}, "X  entre 1 e 2, X não esteja entre 3 e 4"},
      {{{"fields", "C.X,meq,3;C.X,meq,12;C.X,meq,13;C.X,yeq,2024"}},
       "Mês da data de X igual a mar, Mês da data de X igual a dez, Mês da data de X igual a 13, "
       "Ano da data de X igual a 2024"},
      {{{"fields", "C.X"}}, "X igual a "},
      {{{"commands", "10,eq,1;11;12,gt,2000"}},
       "Fornecedor do contrato, Acima de mil, Ano seja maior que 2000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Description);
    // The case is const, so the switch is added to a copy of its parameters.
    auto params = c.Params;
    params["x-generate-filter-description"] = "";
    EXPECT_EQ(Plan(contracts, params).FilterDescription, c.Description);
  }
  // Without the switch there is no description.
  EXPECT_EQ(Plan(contracts, {{"fields", "C.ANO,eq,1"}}).FilterDescription, "");
}

}  // namespace
}  // namespace vorn::test
