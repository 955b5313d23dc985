#pragma once
// A statement as a value: its final text and the values bound to its ":name" markers. Text and
// values travel together, so a marker never loses its value; nothing in the text is edited after
// it was made.

#include "Db.Types.h"

#include <string>
#include <vector>

namespace vorn::platform {

// A statement parameter, the value bound to it and the type it is bound as.
struct TBinding {
  std::string Name;
  TValue Value;
  TFieldType Type = TFieldType::ftString;
};
using TBindings = std::vector<TBinding>;

struct TStatement {
  // As sent: ":name" markers (compared without regard to case; a name may repeat) outside string
  // literals, quoted identifiers and comments take the binding of that name, SQL NULL without one;
  // a binding that no marker names fails the statement ("Parameter 'X' not found").
  std::string Text;
  TBindings Bindings;
};

// Where generated conditions and sort items join a designed statement's text, as its author
// declares it (the text is never searched for it).
struct TStatementSlots {
  // The statement's conditions continue: a generated condition follows with "and". Otherwise the
  // first one opens "where".
  bool ConditionsFollowWithAnd = false;
  // The statement ends in an ordering: a sort item follows with ",". Otherwise the first one
  // opens "order by".
  bool OrderFollowsWithComma = false;
};

}  // namespace vorn::platform
