#pragma once
// What a resource route answers: its kind, and the designs or members it is made of. The route
// listing (and with it the OpenAPI document) describes every route from it.

#include "Db.Types.h"
#include "Resource.Design.h"

#include <string>
#include <vector>

namespace vorn {

enum class TAnswerKind {
  List,       // the rows of the designs, one after the other, as one array
  Object,     // the current row of the design, its details nested
  Page,       // {"data": the rows of the design, "records": the count of the whole list}
  Json,       // an object the route builds, with the members listed
  Insert,     // a JSON body filling a new row of the design; 204, or 400 with the messages
  NoContent,  // 204 without body
};

// A member of an object built in code, written under this exact name.
struct TAnswerMember {
  std::string Name;
  platform::TFieldType Type;
};

struct TRouteAnswer {
  std::string Summary;
  std::string Description;
  TAnswerKind Kind = TAnswerKind::Json;
  TDesigns Designs;                    // the designs the answer (or an insert's body) is made of
  TDesigns ServiceDesigns;             // every design of the resource: where details are found
  std::vector<TAnswerMember> Members;  // the members of a Json answer
  bool ListParams = false;             // the route reads "fields", "commands" and "sort"
  bool Paging = false;                 // the route reads "limit", "offset" and "ignore-pagination"
  std::vector<std::string> DigitParams;  // the ":name" segments that take digits only

  // The designs of ServiceDesigns whose master is ADesign, in their order.
  TDesigns DetailsOf(const TQueryDesign& ADesign) const;
};

}  // namespace vorn
