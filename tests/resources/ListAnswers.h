#pragma once
// Reading the answers of list routes in resource tests: one member of every row, the member names
// of a row, tables of list answers, and error answers checked by a part of their message.

#include "Json.Text.h"
#include "ResourceFixture.h"

#include <gtest/gtest.h>
#include <boost/json/value.hpp>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::test {

// The member AKey of every row as text (null as ""), in answer order; empty when the answer is no
// array.
inline std::vector<std::string> InOrder(const boost::json::value& AList, std::string_view AKey) {
  std::vector<std::string> texts;
  if (!AList.is_array()) return texts;
  for (const auto& row : AList.as_array()) texts.push_back(platform::JsonText(row.at(AKey)));
  return texts;
}

// The same, sorted: for lists whose order is not defined.
inline std::vector<std::string> AnyOrder(const boost::json::value& AList, std::string_view AKey) {
  auto texts = InOrder(AList, AKey);
  std::sort(texts.begin(), texts.end());
  return texts;
}

// The member names of a row, in order.
inline std::vector<std::string> MemberNames(const boost::json::value& ARow) {
  std::vector<std::string> names;
  for (const auto& member : ARow.as_object()) names.emplace_back(member.key());
  return names;
}

// A list answer expected of a target: the member that ExpectLists is given, of every row.
struct TListCase {
  std::string Target;               // appended to the prefix ExpectLists is given
  std::vector<std::string> Values;  // in answer order when Ordered, else in any order
  bool Ordered = false;
};

inline void ExpectLists(const TResourceFixture& AFixture, const std::string& APrefix,
                        std::string_view AKey, const std::vector<TListCase>& ACases) {
  for (const auto& c : ACases) {
    const TAnswer answer = AFixture.Get(APrefix + c.Target);
    EXPECT_EQ(answer.Status, 200) << c.Target << ": " << answer.Body;
    EXPECT_EQ(c.Ordered ? InOrder(answer.Json, AKey) : AnyOrder(answer.Json, AKey), c.Values)
        << c.Target << ": " << answer.Body;
  }
}

// An error answer whose message holds APart.
struct TErrorPart {
  std::string Target;
  int Status = 0;
  std::string Part;
};

inline void ExpectErrorParts(const TResourceFixture& AFixture,
                             const std::vector<TErrorPart>& ACases) {
  for (const auto& c : ACases) {
    const TAnswer answer = AFixture.Get(c.Target);
    EXPECT_EQ(answer.Status, c.Status) << c.Target << ": " << answer.Body;
    const auto* error =
        answer.Json.is_object() ? answer.Json.as_object().if_contains("error") : nullptr;
    ASSERT_TRUE(error && error->is_string()) << c.Target << ": " << answer.Body;
    EXPECT_NE(std::string(error->as_string()).find(c.Part), std::string::npos)
        << c.Target << ": " << answer.Body;
  }
}

}  // namespace vorn::test
