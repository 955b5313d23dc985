#pragma once
// What the other resources (and the insert's fuzz target) need of the authorized employees.

#include "Message.Envelope.h"
#include "Resource.Design.h"
#include "Resource.Insert.h"

#include <boost/json/object.hpp>

#include <string>

namespace vorn {

// Characters the table's CPF column holds.
inline constexpr int kCPFLength = 12;

// Whether ACPF can be a CPF of the table at all. Longer text, or text holding a character the
// database cannot store, matches no row there; the database refuses to compare it with the column
// instead of finding none, so it is not sent.
bool CabeNaTabela(const std::string& ACPF);

// Loads ABody into a new authorization (the row of the design qryCadastros) and stores it with
// AStore (InsertFromJson). A company or partner code that is not a whole number, which the insert
// would otherwise store as 0, is refused with a message; so is a CPF that is neither text nor a
// whole number (the insert would store the JSON text of an object, array or boolean, or a
// rewriting of a number with a fraction or an exponent) or that holds a control character.
void AppendAutorizado(const boost::json::object& ABody, TMessageEnvelope& AEnvelope,
                      const TInsertStore& AStore);

}  // namespace vorn
