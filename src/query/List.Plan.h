#pragma once
// A list request planned against a designed statement: the final statement text (conditions and
// sort items placed by the design's declared slots, macros substituted, the window appended) and
// its bindings, typed by the design's fields, the catalogue and the date rules.

#include "Data.Dictionary.Intf.h"
#include "Db.Statement.h"
#include "Db.Types.h"
#include "List.Request.h"

#include <functional>
#include <string>
#include <vector>

namespace vorn {

// What a plan reads of a design.
struct TListDesign {
  const std::vector<std::string>& Lines;
  const std::vector<platform::TFieldDef>& Fields;
  platform::TStatementSlots Slots;
};

// What a plan may have to ask, each asked only when a request needs it.
struct TPlanLookups {
  // The data dictionary (commands and descriptions), made on first need.
  std::function<IDataDictionary&()> Dictionary;
  // The catalogue's type of a column, for "x-find-data-type".
  std::function<platform::TFieldType(const std::string& AColumn)> CatalogueType;
};

// Which parts of the request a statement takes: the count of a page takes its filters and
// commands only.
struct TPlanParts {
  bool Sort = true;
  bool Window = true;
  // Generated parameter names are numbered, each filter, command and sort item taking the next
  // number: a second statement of one request (the count of a page) goes on from the first's
  // TListPlan::NextName.
  int FirstName = 0;
};

struct TListPlan {
  platform::TStatement Statement;
  std::string FilterDescription;  // when the request asks for one
  int NextName = 0;               // the number after the last one this plan took
};

TListPlan PlanList(const TListDesign& ADesign, const TListRequest& ARequest, TPlanLookups& ALookups,
                   TPlanParts AParts = {});

}  // namespace vorn
