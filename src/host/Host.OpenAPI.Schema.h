#pragma once
// JSON Schemas (the 2020-12 dialect of OpenAPI 3.1) of what a resource route answers, read off its
// designs by the rules the answers are written with: member names, field order, value types, null,
// single-field lists of bare values and nested detail arrays.

#include "Db.Types.h"
#include "Resource.Answer.h"

#include <boost/json/object.hpp>

namespace vorn {

// The schema of a value of AType; nullable adds null to its types.
boost::json::object ValueSchema(platform::TFieldType AType, int ASize, bool ANullable);

// The record of ADesign: its visible fields in order (null allowed unless required), then one
// array per detail of ADesign among AAnswer's service designs.
boost::json::object RecordSchema(const TQueryDesign& ADesign, const TRouteAnswer& AAnswer);

// The JSON body of an insert into ADesign: the fields it writes, those required listed so.
boost::json::object BodySchema(const TQueryDesign& ADesign);

// The body of a 200 answer of AAnswer (a list, an object, a page, a built object); empty for
// kinds without such a body.
boost::json::object AnswerSchema(const TRouteAnswer& AAnswer);

}  // namespace vorn
