// The queries of a resource's designs, without a database: one query per design with the design's
// statement and fields, details linked to their masters, and queries found by their design.

#include "Request.Scope.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

namespace vorn::test {
namespace {

using enum platform::TFieldType;

const TQueryDesign kMaster{"qryMaster",
                           {"select M.ID, M.NOME", "from MESTRE M"},
                           {{"ID", ftInteger, 0, "ID", true}, {"NOME", ftString, 40, "NOME"}}};
const TQueryDesign kMasterById = kMaster.WithLine("where M.ID = :ID");
const TQueryDesign kItems{"qryItens",
                          {"select I.ID, I.SEQ", "from ITEM I", "where I.ID = :ID"},
                          {{"SEQ", ftLargeint, 0, "SEQ", false, false, false, true}},
                          {"qryMaster", "ID", "ID"}};
const TQueryDesign kNotes{
    "qryNotas", {"select N.ID from NOTA N where N.ID = :ID"}, {}, {"qryMaster", "ID", "ID"}};
const TQueryDesign kOrphan{
    "qryOrfa", {"select 1 from RDB$DATABASE"}, {}, {"qryNinguem", "ID", "ID"}};

// The designs and the connection the queries are made on.
struct TDesignedService {
  explicit TDesignedService(TDesigns ADesigns) : Designs(std::move(ADesigns)) {}
  platform::TQuery& Query(const TQueryDesign& ADesign) { return Querys.Query(ADesign); }

  TDesigns Designs;
  platform::TDbConnection Connection;
  TDesignedQuerys Querys{Connection, Designs};
};

TEST(DesignedQuerys, EachDesignBecomesOneQueryOfTheService) {
  TDesignedService service({&kMasterById, &kItems, &kNotes});
  auto& master = service.Query(kMasterById);
  EXPECT_EQ(master.Name(), "qryMaster");
  EXPECT_EQ(master.Text(), "select M.ID, M.NOME\nfrom MESTRE M\nwhere M.ID = :ID");
  EXPECT_EQ(master.Connection(), &service.Connection);
  ASSERT_EQ(master.FieldDefs().size(), 2u);
  EXPECT_TRUE(master.FieldDefs()[0].InKey);
  EXPECT_EQ(master.FetchOptions().RecsMax, -1);
  // A generated value is never written by the service.
  EXPECT_TRUE(service.Query(kItems).FieldDefs()[0].ReadOnly);
  // The design the detail was narrowed from is left as designed.
  EXPECT_EQ(kMaster.Lines.size(), 2u);
}

TEST(DesignedQuerys, DetailsFollowTheirMasterInDesignOrder) {
  TDesignedService service({&kNotes, &kMasterById, &kItems});
  // Asking for a detail first makes its master and the master's other details with it.
  auto& notes = service.Query(kNotes);
  auto& master = service.Query(kMasterById);
  EXPECT_EQ(&notes, &service.Query(kNotes));
  EXPECT_EQ(service.Query(kItems).Master(), &master);
  EXPECT_EQ(service.Query(kNotes).Master(), &master);
  EXPECT_EQ(master.Details(),
            (std::vector<platform::TQuery*>{&service.Query(kNotes), &service.Query(kItems)}));
  EXPECT_EQ(master.Master(), nullptr);
}

TEST(DesignedQuerys, AnUnknownMasterOrDesignIsAProgrammingError) {
  EXPECT_THROW(TDesignedService({&kOrphan}).Query(kOrphan), std::logic_error);
  TDesignedService service({&kMasterById});
  EXPECT_THROW(service.Query(kMaster), std::logic_error);
  EXPECT_THROW(service.Query(kItems), std::logic_error);
}

}  // namespace
}  // namespace vorn::test
