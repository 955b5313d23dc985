#pragma once
// The generic insert of the write routes: a JSON object loaded into a new row of a design's table
// and stored with one INSERT of the fields it writes.

#include "Db.Connection.h"
#include "Db.Statement.h"
#include "Message.Envelope.h"
#include "Resource.Design.h"

#include <boost/json/object.hpp>

#include <functional>
#include <string>

namespace vorn {

// Checks the loaded record before it is stored; messages it adds to the envelope stop the insert.
using TInsertCheck = std::function<void(TMessageEnvelope& AEnvelope)>;
// Writes the INSERT of the loaded record: StoreRecord on the request's connection, or a stand-in
// that checks the statement where no database is at hand.
using TInsertStore = std::function<void(const platform::TStatement& AInsert)>;

// Runs AInsert in the transaction the connection already has, which is left to its owner, or in
// one of its own, committed here and rolled back when the statement fails.
void StoreRecord(platform::TDbConnection& AConnection, const platform::TStatement& AInsert);

// The member of AJSON the insert loads into the field AField: the lower-case name first, then the
// name itself; nullptr when there is neither.
const boost::json::value* InsertMember(const boost::json::object& AJSON, const std::string& AField);

// The INSERT of AJSON into the table of ADesign (the first table after its "from"): each field
// that is neither read-only nor an auto-increment and has a member (InsertMember) is written, as
// the member's value converted to the field's type, null or empty text as null; the fields
// without a member are left to the table's defaults. A required field left null raises "Field 'X'
// must have a value" (500) before the database is asked.
platform::TStatement InsertStatement(const TQueryDesign& ADesign, const boost::json::object& AJSON);

// Loads AJSON into a new row of ADesign (InsertStatement), then ACheck runs, and when the envelope
// is still empty AStore writes the row. Failures of the write do not raise: they become messages
// of AEnvelope, and nothing is stored.
void InsertFromJson(const TQueryDesign& ADesign, const boost::json::object& AJSON,
                    TMessageEnvelope& AEnvelope, const TInsertCheck& ACheck,
                    const TInsertStore& AStore);

}  // namespace vorn
