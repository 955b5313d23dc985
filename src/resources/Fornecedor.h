#pragma once
// How a CPF is compared with the supplier document columns.

#include "Request.Scope.h"

#include <string>

namespace vorn {

// The forms of a CPF compared with the supplier document columns: "CPF_NUMEROS" its digits only,
// "CPF_FORMATADO" the text with the CPF mask (unchanged when it already holds "." or "-"), null
// when it holds a character the database cannot store.
TBindings CPFForms(const std::string& ACPF);

}  // namespace vorn
