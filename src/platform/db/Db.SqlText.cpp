/*
 * Scans SQL text without parsing it: SkipNonCode steps over literals, quoted identifiers and
 * comments, so that the functions built on it see code only. ForEachCodeChar drives that walk for
 * the marker search, the table lookup and the comment test, while the script splitter calls
 * SkipNonCode itself. Marker lists are kept in a process-wide cache behind a mutex and handed out
 * as shared read-only lists; the other functions keep no state between calls.
 */
#include "Db.SqlText.h"

#include "Text.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <unordered_map>

namespace vorn::platform {

namespace {

bool IsNameStart(char C) {
  return C == '_' || IsIdentifier(std::string_view(&C, 1));
}
// Digits and "$" may continue a name but not begin it, so the colon in 12:30 starts no marker.
bool IsNameChar(char C) {
  return C == '$' || (C >= '0' && C <= '9') || IsNameStart(C);
}

// Offset just past the literal, identifier or comment that starts at APos, or APos when none
// starts there.
std::size_t SkipNonCode(std::string_view AText, std::size_t APos) {
  const char c = AText[APos];
  if (c == '\'' || c == '"') {
    std::size_t i = APos + 1;
    while (i < AText.size()) {
      if (AText[i] == c) {
        // In 'it''s' the quotes at offsets 3 and 4 are taken together and the scan goes on at 5;
        // the quote at 6 ends the literal and 7 is returned.
        if (i + 1 < AText.size() && AText[i + 1] == c) {
          i += 2;  // doubled quote inside
          continue;
        }
        return i + 1;
      }
      ++i;
    }
    return AText.size();
  }
  if (c == '-' && APos + 1 < AText.size() && AText[APos + 1] == '-') {
    const auto end = AText.find('\n', APos);
    return end == std::string_view::npos ? AText.size() : end + 1;
  }
  if (c == '/' && APos + 1 < AText.size() && AText[APos + 1] == '*') {
    const auto end = AText.find("*/", APos + 2);
    return end == std::string_view::npos ? AText.size() : end + 2;
  }
  return APos;
}

// Calls AVisit(offset) for every character of code, skipping literals and comments.
template <typename F>
void ForEachCodeChar(std::string_view AText, F&& AVisit) {
  std::size_t i = 0;
  while (i < AText.size()) {
    const auto next = SkipNonCode(AText, i);
    if (next != i) {
      i = next;
      continue;
    }
    // AVisit returns the offset to go on from, which must lie past i or the loop does not end.
    i = AVisit(i);
  }
}

}  // namespace

std::vector<TSqlMarker> FindSqlMarkers(std::string_view AText, char APrefix) {
  std::vector<TSqlMarker> result;
  ForEachCodeChar(AText, [&](std::size_t i) -> std::size_t {
    // A name has to follow the prefix directly, so "!=" is no macro. In "x = :id" the marker gets
    // Pos 4, Length 3 and Name "id".
    if (AText[i] != APrefix || i + 1 >= AText.size() || !IsNameStart(AText[i + 1])) return i + 1;
    std::size_t end = i + 2;
    while (end < AText.size() && IsNameChar(AText[end])) ++end;
    result.push_back({i, end - i, std::string(AText.substr(i + 1, end - i - 1))});
    return end;
  });
  return result;
}

namespace {

constexpr std::size_t kSharedTexts = 1024;
// Longer texts are read for their caller alone: designed statements are far shorter, and a text
// that thousands of list entries made would otherwise stay in memory until the cache is full.
constexpr std::size_t kSharedTextBytes = 16 * 1024;

// Keys are the prefix followed by the text; lookups take a view of both without copying.
struct TMarkersKey {
  char Prefix;
  std::string_view Text;
};

struct TMarkersHash {
  using is_transparent = void;
  std::size_t operator()(const TMarkersKey& AKey) const {
    return std::hash<std::string_view>{}(AKey.Text) * 31 + static_cast<unsigned char>(AKey.Prefix);
  }
  std::size_t operator()(const std::string& AKey) const {
    // Splits a stored key so that it hashes exactly as the view of the same prefix and text does;
    // otherwise find would miss entries. The key must not be empty, which the leading prefix
    // ensures.
    return (*this)(TMarkersKey{AKey.front(), std::string_view(AKey).substr(1)});
  }
};

struct TMarkersEqual {
  using is_transparent = void;
  static TMarkersKey View(const std::string& AKey) {
    return {AKey.front(), std::string_view(AKey).substr(1)};
  }
  static TMarkersKey View(const TMarkersKey& AKey) { return AKey; }
  template <typename A, typename B>
  bool operator()(const A& ALeft, const B& ARight) const {
    const auto left = View(ALeft);
    const auto right = View(ARight);
    return left.Prefix == right.Prefix && left.Text == right.Text;
  }
};

}  // namespace

TSqlMarkers SharedSqlMarkers(std::string_view AText, char APrefix) {
  if (AText.size() > kSharedTextBytes)
    return std::make_shared<const std::vector<TSqlMarker>>(FindSqlMarkers(AText, APrefix));
  static std::mutex lock;
  static std::unordered_map<std::string, TSqlMarkers, TMarkersHash, TMarkersEqual> cache;
  const TMarkersKey key{APrefix, AText};
  {
    std::lock_guard guard(lock);
    const auto it = cache.find(key);
    // The copied pointer keeps the list alive even if another thread clears the cache.
    if (it != cache.end()) return it->second;
  }
  // Read outside the lock, so a scan holds up no other thread. Two threads may both read a new
  // text; emplace keeps the first list and the second thread returns its own equal one.
  auto markers = std::make_shared<const std::vector<TSqlMarker>>(FindSqlMarkers(AText, APrefix));
  std::string stored(1, APrefix);
  stored += AText;
  std::lock_guard guard(lock);
  // Full: start afresh rather than track use; the texts in use come back at once.
  if (cache.size() >= kSharedTexts) cache.clear();
  cache.emplace(std::move(stored), markers);
  return markers;
}

std::string FetchWindowClause(std::int64_t ASkip, std::int64_t AMax) {
  if (ASkip > 0) {
    // Without a maximum, skipping still applies: the window runs to the last row.
    const std::int64_t last = AMax >= 0 ? ASkip + AMax : INT64_MAX;
    // Rows count from 1 and the end is inclusive: skipping 20 with a maximum of 10 gives "ROWS 21
    // TO 30".
    return "ROWS " + std::to_string(ASkip + 1) + " TO " + std::to_string(last);
  }
  if (AMax >= 0) return "ROWS " + std::to_string(AMax);
  return "";
}

std::string FirstTableAfterFrom(std::string_view AText) {
  std::string result;
  int depth = 0;
  bool afterFrom = false;
  ForEachCodeChar(AText, [&](std::size_t i) -> std::size_t {
    if (!result.empty()) return AText.size();
    const char c = AText[i];
    // Depth keeps a "from" inside parentheses from counting: "select (select a from b) from c"
    // gives "C".
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (c == '"' || !IsNameStart(c)) return i + 1;
    std::size_t end = i;
    while (end < AText.size() && IsNameChar(AText[end])) ++end;
    const auto word = AText.substr(i, end - i);
    if (afterFrom) {
      result = Upper(word);
    } else if (depth == 0 && SameText(word, "FROM") && (i == 0 || !IsNameChar(AText[i - 1]))) {
      afterFrom = true;
    }
    return end;
  });
  return result;
}

namespace {

std::string TrimText(std::string_view AText) {
  const auto first = AText.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return "";
  const auto last = AText.find_last_not_of(" \t\r\n");
  return std::string(AText.substr(first, last - first + 1));
}

bool StartsWithWords(std::string_view AText, std::string_view AWords) {
  // The character after the words must not continue a name, so "SET TERMINAL" is not taken for
  // "SET TERM".
  return AText.size() >= AWords.size() && SameText(AText.substr(0, AWords.size()), AWords) &&
         (AText.size() == AWords.size() || !IsNameChar(AText[AWords.size()]));
}

bool IsOnlyComments(std::string_view AText) {
  bool code = false;
  ForEachCodeChar(AText, [&](std::size_t i) -> std::size_t {
    if (!IsSpace(AText[i])) code = true;
    return i + 1;
  });
  return !code;
}

}  // namespace

std::string JoinedLines(const std::vector<std::string>& ALines) {
  return Join(ALines, "\n");
}

std::vector<std::string> SplitSqlScript(std::string_view AScript) {
  std::vector<std::string> result;
  std::string terminator = ";";
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < AScript.size()) {
    const auto next = SkipNonCode(AScript, i);
    if (next != i) {
      i = next;
      continue;
    }
    if (AScript.compare(i, terminator.size(), terminator) != 0) {
      ++i;
      continue;
    }
    const auto statement = TrimText(AScript.substr(start, i - start));
    i += terminator.size();
    start = i;
    if (StartsWithWords(statement, "SET TERM")) {
      // In "SET TERM ^ ;" the old terminator has ended the statement, so past the 8 characters of
      // "SET TERM" only "^" is left; a later "SET TERM ; ^" restores ";" the same way.
      terminator = TrimText(std::string_view(statement).substr(8));
      continue;
    }
    if (StartsWithWords(statement, "SET SQL DIALECT") || StartsWithWords(statement, "SET NAMES") ||
        SameText(statement, "COMMIT") || SameText(statement, "COMMIT WORK") ||
        IsOnlyComments(statement))
      continue;
    result.push_back(statement);
  }
  const auto rest = TrimText(AScript.substr(start));
  // The last statement needs no terminator; trailing blanks or comments alone add nothing.
  if (!rest.empty() && !IsOnlyComments(rest)) result.push_back(rest);
  return result;
}

}  // namespace vorn::platform
