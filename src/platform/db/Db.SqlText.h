#pragma once
// Reading statement text: ":param" and "!macro" markers outside literals, quoted identifiers and
// comments, and the fetch-window clause Firebird understands.

#include "Text.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::platform {

struct TSqlMarker {
  std::size_t Pos = 0;     // offset of the prefix character
  std::size_t Length = 0;  // prefix and name
  std::string Name;        // as written, without the prefix
};

// Every APrefix immediately followed by a name (a letter or "_", then letters, digits, "_" or
// "$"), skipping 'string literals', "quoted identifiers", -- line comments and /* block */ ones.
std::vector<TSqlMarker> FindSqlMarkers(std::string_view AText, char APrefix);

using TSqlMarkers = std::shared_ptr<const std::vector<TSqlMarker>>;
// FindSqlMarkers read once per distinct text and prefix and then shared by every caller of the
// process: cursors are made anew for each request from the same few statement texts. The cache
// holds a bounded number of texts of bounded length (texts built from caller choices vary without
// limit); a longer text is read for its caller alone.
TSqlMarkers SharedSqlMarkers(std::string_view AText, char APrefix);

// AText with the "!name" markers AMacros (found in AText) replaced by AValue(name).
template <typename F>
std::string ExpandMacros(std::string_view AText, const std::vector<TSqlMarker>& AMacros,
                         F&& AValue) {
  std::string result;
  std::size_t done = 0;
  for (const auto& macro : AMacros) {
    result.append(AText, done, macro.Pos - done);
    result += AValue(macro.Name);
    done = macro.Pos + macro.Length;
  }
  return result.append(AText, done);
}

// The rows of a result a list shows: "ROWS a TO b" when ASkip rows are skipped, "ROWS n" when only
// a maximum is set (a negative AMax sets none), "" for neither.
std::string FetchWindowClause(std::int64_t ASkip, std::int64_t AMax);

// A statement written as lines, as one text: a line break between each two lines.
std::string JoinedLines(const std::vector<std::string>& ALines);

// The first table named after a top-level "from" (outside literals and comments), "" when none.
std::string FirstTableAfterFrom(std::string_view AText);

// Statements of a script separated by ";" (or the terminator a "SET TERM x ;" line sets), blank
// ones left out; isql's own commands (SET TERM, SET SQL DIALECT, SET NAMES, COMMIT) are dropped.
std::vector<std::string> SplitSqlScript(std::string_view AScript);

}  // namespace vorn::platform
