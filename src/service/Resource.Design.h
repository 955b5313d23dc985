#pragma once
// A designed query: declared as data in its resource module, as close to the stored design as the
// language allows (statement lines, typed fields in answer order, master link).

#include "Db.Statement.h"
#include "Db.Types.h"

#include <string>
#include <vector>

namespace vorn {

// A detail query shows the rows of its master's current row: each master field (";"-separated)
// feeds the detail parameter at the same position.
struct TMasterLink {
  std::string Master;  // name of another design of the same resource; empty: no master
  std::string MasterFields;
  std::string DetailParams;
};

struct TQueryDesign {
  std::string Name;
  std::vector<std::string> Lines;
  std::vector<platform::TFieldDef> Fields;
  TMasterLink Link{};  // none unless given
  // Where the list parameters' conditions and sort items join the statement (its "!filters" and
  // "!sort" macros take them where it has them).
  platform::TStatementSlots Slots{};

  // The statement as opened: the lines joined with "\n", each "!name" macro left empty (the plan
  // of a list fills them).
  std::string Text() const;
  // The same design with ALine appended to its statement.
  TQueryDesign WithLine(std::string ALine) const;
};

// The designs of one resource.
using TDesigns = std::vector<const TQueryDesign*>;

}  // namespace vorn
