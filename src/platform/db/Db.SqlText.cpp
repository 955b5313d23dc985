#include "Db.SqlText.h"

#include "Db.Query.h"
#include "Text.h"

#include <cstdint>

namespace vorn::platform {

namespace {

bool IsNameStart(char C) {
  return C == '_' || IsIdentifier(std::string_view(&C, 1));
}
bool IsNameChar(char C) {
  return C == '$' || (C >= '0' && C <= '9') || IsNameStart(C);
}

// Offset just past the literal, identifier or comment that starts at APos, or APos when none
// starts there.
std::size_t SkipNonCode(std::string_view AText, std::size_t APos) {
  const char C = AText[APos];
  if (C == '\'' || C == '"') {
    std::size_t I = APos + 1;
    while (I < AText.size()) {
      if (AText[I] == C) {
        if (I + 1 < AText.size() && AText[I + 1] == C) {
          I += 2;  // doubled quote inside
          continue;
        }
        return I + 1;
      }
      ++I;
    }
    return AText.size();
  }
  if (C == '-' && APos + 1 < AText.size() && AText[APos + 1] == '-') {
    const auto End = AText.find('\n', APos);
    return End == std::string_view::npos ? AText.size() : End + 1;
  }
  if (C == '/' && APos + 1 < AText.size() && AText[APos + 1] == '*') {
    const auto End = AText.find("*/", APos + 2);
    return End == std::string_view::npos ? AText.size() : End + 2;
  }
  return APos;
}

// Calls AVisit(offset) for every character of code, skipping literals and comments.
template <typename F>
void ForEachCodeChar(std::string_view AText, F&& AVisit) {
  std::size_t I = 0;
  while (I < AText.size()) {
    const auto Next = SkipNonCode(AText, I);
    if (Next != I) {
      I = Next;
      continue;
    }
    I = AVisit(I);
  }
}

}  // namespace

std::vector<TSqlMarker> FindSqlMarkers(std::string_view AText, char APrefix) {
  std::vector<TSqlMarker> Result;
  ForEachCodeChar(AText, [&](std::size_t I) -> std::size_t {
    if (AText[I] != APrefix || I + 1 >= AText.size() || !IsNameStart(AText[I + 1])) return I + 1;
    std::size_t End = I + 2;
    while (End < AText.size() && IsNameChar(AText[End])) ++End;
    Result.push_back({I, End - I, std::string(AText.substr(I + 1, End - I - 1))});
    return End;
  });
  return Result;
}

std::string FetchWindowClause(const TFetchOptions& AOptions) {
  const std::int64_t Max = AOptions.RecsMax;
  const std::int64_t Skip = AOptions.RecsSkip;
  if (Skip > 0) {
    // Without a maximum, skipping still applies: the window runs to the last row.
    const std::int64_t Last = Max >= 0 ? Skip + Max : INT64_MAX;
    return "ROWS " + std::to_string(Skip + 1) + " TO " + std::to_string(Last);
  }
  if (Max >= 0) return "ROWS " + std::to_string(Max);
  return "";
}

std::string FirstTableAfterFrom(std::string_view AText) {
  std::string Result;
  int Depth = 0;
  bool AfterFrom = false;
  ForEachCodeChar(AText, [&](std::size_t I) -> std::size_t {
    if (!Result.empty()) return AText.size();
    const char C = AText[I];
    if (C == '(') ++Depth;
    if (C == ')') --Depth;
    if (C == '"' || !IsNameStart(C)) return I + 1;
    std::size_t End = I;
    while (End < AText.size() && IsNameChar(AText[End])) ++End;
    const auto Word = AText.substr(I, End - I);
    if (AfterFrom) {
      Result = Upper(Word);
    } else if (Depth == 0 && SameText(Word, "FROM") && (I == 0 || !IsNameChar(AText[I - 1]))) {
      AfterFrom = true;
    }
    return End;
  });
  return Result;
}

namespace {

std::string TrimText(std::string_view AText) {
  const auto First = AText.find_first_not_of(" \t\r\n");
  if (First == std::string_view::npos) return "";
  const auto Last = AText.find_last_not_of(" \t\r\n");
  return std::string(AText.substr(First, Last - First + 1));
}

bool StartsWithWords(std::string_view AText, std::string_view AWords) {
  return AText.size() >= AWords.size() && SameText(AText.substr(0, AWords.size()), AWords) &&
         (AText.size() == AWords.size() || !IsNameChar(AText[AWords.size()]));
}

bool IsOnlyComments(std::string_view AText) {
  bool Code = false;
  ForEachCodeChar(AText, [&](std::size_t I) -> std::size_t {
    if (!IsSpace(AText[I])) Code = true;
    return I + 1;
  });
  return !Code;
}

}  // namespace

std::vector<std::string> SplitSqlScript(std::string_view AScript) {
  std::vector<std::string> Result;
  std::string Terminator = ";";
  std::size_t Start = 0;
  std::size_t I = 0;
  while (I < AScript.size()) {
    const auto Next = SkipNonCode(AScript, I);
    if (Next != I) {
      I = Next;
      continue;
    }
    if (AScript.compare(I, Terminator.size(), Terminator) != 0) {
      ++I;
      continue;
    }
    const auto Statement = TrimText(AScript.substr(Start, I - Start));
    I += Terminator.size();
    Start = I;
    if (StartsWithWords(Statement, "SET TERM")) {
      Terminator = TrimText(std::string_view(Statement).substr(8));
      continue;
    }
    if (StartsWithWords(Statement, "SET SQL DIALECT") || StartsWithWords(Statement, "SET NAMES") ||
        SameText(Statement, "COMMIT") || SameText(Statement, "COMMIT WORK") ||
        IsOnlyComments(Statement))
      continue;
    Result.push_back(Statement);
  }
  const auto Rest = TrimText(AScript.substr(Start));
  if (!Rest.empty() && !IsOnlyComments(Rest)) Result.push_back(Rest);
  return Result;
}

}  // namespace vorn::platform
