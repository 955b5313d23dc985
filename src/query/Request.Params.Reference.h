#pragma once
// The forms a caller's field reference and ordering item may take before they reach statement
// text. A name the database answers by itself (a context variable such as CURRENT_USER, or a
// system column of RDB$, MON$ or SEC$) is no field of any list and is refused: otherwise a filter
// on it would tell the caller, row count by row count, who the server is and what it holds.

#include <string_view>

namespace vorn {

// One identifier, or two joined by a single ".": "nome", "E.DATAE"; neither part a context
// variable or a system name.
bool IsFieldReference(std::string_view AText);

// A field reference, optionally followed by blanks and "asc" or "desc" in any case; blanks around
// the item are allowed. Blanks are spaces and tabs only: the item reaches the statement text as
// written, so no other byte may pass.
bool IsOrderingItem(std::string_view AItem);

}  // namespace vorn
