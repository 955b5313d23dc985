#pragma once
// The generic insert of the write routes: a JSON object loaded into a new record of a designed
// query (and its details' members into rows of the details), stored in one transaction.

#include "Db.Query.h"
#include "Message.Envelope.h"

#include <boost/json/object.hpp>

#include <functional>
#include <string>

namespace vorn {

// Checks the loaded record before it is stored; messages it adds to the envelope stop the insert.
using TInsertCheck = std::function<void(TMessageEnvelope& AEnvelope)>;
// Writes the loaded record (and its details' rows) to the database: StoreRecord, or a stand-in
// that checks the record where no database is at hand.
using TInsertStore = std::function<void(platform::TQuery& AQuery)>;

// Posts the record of AQuery and applies its pending updates.
void StoreRecord(platform::TQuery& AQuery);

// The member of AJSON the insert loads into the field AField: the lower-case name first, then the
// name itself; nullptr when there is neither.
const boost::json::value* InsertMember(const boost::json::object& AJSON, const std::string& AField);

// Loads AJSON into a new record of AQuery: each writable field takes the member of its lower-case
// name, else of its own name (null or empty text clears it). Then ACheck runs, and when the
// envelope is still empty the record is stored: in a transaction of its own, committed here, or
// in the transaction the connection already has, which is left to its owner. Database failures
// do not raise: they become messages of AEnvelope, and nothing is stored. A required value
// missing raises before the database is asked.
void InsertFromJson(platform::TQuery& AQuery, const boost::json::object& AJSON,
                    TMessageEnvelope& AEnvelope, const TInsertCheck& ACheck = {},
                    const TInsertStore& AStore = StoreRecord);

}  // namespace vorn
