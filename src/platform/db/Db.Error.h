#pragma once

#include <stdexcept>
#include <string>

namespace vorn::platform {

// A failure reported by the database client, with its message as the client words it
// ("... Error while trying to open file ...") and its primary error code.
class EDatabaseError : public std::runtime_error {
 public:
  EDatabaseError(const std::string& AMessage, long ACode = 0, int ASqlCode = 0,
                 bool AConnectionBroken = false)
      : std::runtime_error(AMessage),
        Code(ACode),
        SqlCode(ASqlCode),
        ConnectionBroken(AConnectionBroken) {}
  long Code;  // ISC status code (isc_xxx), 0 when not from the server
  int SqlCode;
  bool ConnectionBroken;       // the attachment is unusable: the pool drops it
  bool FileNotOpened = false;  // the server could not open the database file
  // A concurrent transaction changed or removed a row the statement changes and committed: the
  // same work in a new transaction sees that outcome.
  bool UpdateConflict = false;
};

}  // namespace vorn::platform
