// What opening a resource's design runs, without a database: the design's statement and fields,
// its details' specs in design order fed by the master's fields, and designs that are not the
// resource's refused.

#include "Request.Scope.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vorn::test {
namespace {

using enum platform::TFieldType;

// The last flag of ID puts it in the key, which the first test reads back as InKey.
const TQueryDesign kMaster{"qryMaster",
                           {"select M.ID, M.NOME", "from MESTRE M"},
                           {{"ID", ftInteger, 0, "ID", true}, {"NOME", ftString, 40, "NOME"}}};
// WithLine returns a longer copy that keeps the name "qryMaster", so the details below still find
// their master. It needs kMaster built first, which the order of definitions in this file ensures.
const TQueryDesign kMasterById = kMaster.WithLine("where M.ID = :ID");
// The two lists of the link pair up by position: the master's ID feeds :ID and its NOME feeds
// :ANO. The space after a separator and the trailing semicolon are dropped, so each list yields
// two names.
const TQueryDesign kItems{
    "qryItens",
    {"select I.ID, I.SEQ", "from ITEM I", "where I.ID = :ID and I.ANO = :ANO"},
    {{"SEQ", ftLargeint, 0, "SEQ", false, false, false, true}},
    {"qryMaster", "ID; NOME", "ID;ANO;"}};
const TQueryDesign kNotes{
    "qryNotas", {"select N.ID from NOTA N where N.ID = :ID"}, {}, {"qryMaster", "ID", "ID"}};
const TQueryDesign kFiltered{
    "qryFiltrada", {"select F.ID from FILTRADA F", "where F.ID > 0 !filters", "!sort"}, {}};
// No design here is called qryNinguem, so this link cannot be resolved.
const TQueryDesign kOrphan{
    "qryOrfa", {"select 1 from RDB$DATABASE"}, {}, {"qryNinguem", "ID", "ID"}};

// The design's lines are joined by line breaks, and the binding stays the text "7" although the ID
// field is an integer.
TEST(SpecOf, ADesignOpensItsStatementWithTheGivenBindings) {
  const auto spec = SpecOf(kMasterById, {&kMasterById}, TextBindings({{"ID", "7"}}));
  EXPECT_EQ(spec.Name, "qryMaster");
  EXPECT_EQ(spec.Statement.Text, "select M.ID, M.NOME\nfrom MESTRE M\nwhere M.ID = :ID");
  ASSERT_EQ(spec.Statement.Bindings.size(), 1u);
  EXPECT_EQ(spec.Statement.Bindings[0].Name, "ID");
  EXPECT_EQ(spec.Statement.Bindings[0].Value, platform::TValue(std::string("7")));
  ASSERT_EQ(spec.Fields.size(), 2u);
  EXPECT_TRUE(spec.Fields[0].InKey);
  EXPECT_TRUE(spec.Details.empty());
  // The design the detail was narrowed from is left as designed.
  EXPECT_EQ(kMaster.Lines.size(), 2u);
}

// Only the macro words disappear: the space before !filters stays, and !sort leaves an empty last
// line, hence the ending "> 0 " and a line break.
TEST(SpecOf, MacrosAreLeftEmptyOutsideAList) {
  EXPECT_EQ(SpecOf(kFiltered, {&kFiltered}).Statement.Text,
            "select F.ID from FILTRADA F\nwhere F.ID > 0 \n");
}

// The master stands between its two details in the list, so their order comes from the list and
// not from being placed after the master. The master itself does not become a detail.
TEST(SpecOf, DetailsFollowTheirMasterInDesignOrder) {
  const auto spec =
      SpecOf(kMasterById, {&kNotes, &kMasterById, &kItems}, TextBindings({{"ID", "7"}}));
  ASSERT_EQ(spec.Details.size(), 2u);
  const auto& notes = spec.Details[0];
  const auto& items = spec.Details[1];
  EXPECT_EQ(notes.Spec.Name, "qryNotas");
  EXPECT_EQ(items.Spec.Name, "qryItens");
  EXPECT_EQ(notes.MasterFields, std::vector<std::string>{"ID"});
  EXPECT_EQ(items.MasterFields, (std::vector<std::string>{"ID", "NOME"}));
  EXPECT_EQ(items.DetailParams, (std::vector<std::string>{"ID", "ANO"}));
  // A detail takes its values from the master's row, none from the master's bindings.
  EXPECT_TRUE(items.Spec.Statement.Bindings.empty());
  EXPECT_EQ(items.Spec.Statement.Text,
            "select I.ID, I.SEQ\nfrom ITEM I\nwhere I.ID = :ID and I.ANO = :ANO");
  ASSERT_EQ(items.Spec.Fields.size(), 1u);
  EXPECT_TRUE(items.Spec.Details.empty());
}

TEST(SpecOf, AnUnknownMasterOrDesignOrAnUnevenLinkIsAProgrammingError) {
  EXPECT_THROW(SpecOf(kOrphan, {&kOrphan}), std::logic_error);
  const TQueryDesign uneven{"qryUneven", {"select 1 from T"}, {}, {"qryMaster", "ID;NOME", "ID"}};
  // Two master fields against one parameter leave NOME without a partner.
  EXPECT_THROW(SpecOf(kMasterById, {&kMasterById, &uneven}), std::logic_error);
  // kMaster and kMasterById share a name, yet kMaster is refused: having a design of the same name
  // in the list is not enough.
  EXPECT_THROW(SpecOf(kMaster, {&kMasterById}), std::logic_error);
  EXPECT_THROW(SpecOf(kItems, {&kMasterById}), std::logic_error);
}

}  // namespace
}  // namespace vorn::test
