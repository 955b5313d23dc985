/*
 * Decides whether a caller's text has the form of a column reference or of an ordering item. Both
 * checks come down to one test on each name: an identifier that is neither a context variable nor
 * begins with a system prefix. The ordering check strips blanks and the direction, then hands the
 * rest to the reference check, so the two accept the same names.
 */
#include "Request.Params.Reference.h"

#include "Text.h"

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/trim.hpp>

#include <array>
#include <string>

namespace vorn {
namespace {

// The context variables of the server's SQL; each is a value of the session or of the server.
constexpr std::array<std::string_view, 20> kContextVariables{
    "CURRENT_CONNECTION",  "CURRENT_DATE",   "CURRENT_ROLE", "CURRENT_TIME", "CURRENT_TIMESTAMP",
    "CURRENT_TRANSACTION", "CURRENT_USER",   "DELETING",     "GDSCODE",      "INSERTING",
    "LOCALTIME",           "LOCALTIMESTAMP", "NEW",          "OLD",          "RESETTING",
    "ROW_COUNT",           "SQLCODE",        "SQLSTATE",     "UPDATING",     "USER"};

// Prefixes of the system tables and columns (catalogue, monitoring, security).
constexpr std::array<std::string_view, 3> kSystemPrefixes{"RDB$", "MON$", "SEC$"};

bool IsSystemName(std::string_view AName) {
  // A variable has to equal the whole name, a prefix only its start: "USERNAME" passes although
  // "USER" does not.
  for (const auto variable : kContextVariables)
    if (platform::SameText(AName, variable)) return true;
  for (const auto prefix : kSystemPrefixes)
    if (platform::StartsWithText(AName, prefix)) return true;
  return false;
}

bool IsColumnName(std::string_view AName) {
  return platform::IsIdentifier(AName) && !IsSystemName(AName);
}

}  // namespace

bool IsFieldReference(std::string_view AText) {
  const auto dot = AText.find('.');
  if (dot == std::string_view::npos) return IsColumnName(AText);
  return IsColumnName(AText.substr(0, dot)) && IsColumnName(AText.substr(dot + 1));
}

bool IsOrderingItem(std::string_view AItem) {
  const auto isBlank = boost::algorithm::is_any_of(" \t");
  const std::string item = boost::algorithm::trim_copy_if(std::string(AItem), isBlank);
  const auto blank = item.find_first_of(" \t");
  if (blank == std::string::npos) return IsFieldReference(item);
  // Everything after the first inner blank has to be the direction: "NOME desc x" leaves "desc x"
  // and is refused.
  const std::string direction = boost::algorithm::trim_copy_if(item.substr(blank), isBlank);
  return IsFieldReference(std::string_view(item).substr(0, blank)) &&
         (platform::SameText(direction, "asc") || platform::SameText(direction, "desc"));
}

}  // namespace vorn
