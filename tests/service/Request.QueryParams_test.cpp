/*
 * Checks how a request's query pairs become parameters: names differing only in case stay apart,
 * and a later value replaces an earlier one.
 */
#include "Request.QueryParams.h"

#include <gtest/gtest.h>

namespace vorn::test {
namespace {

TEST(QueryParams, NamesAsSentAndARepeatedNameKeepsItsLastValue) {
  platform::THttpRequest request;
  request.QueryParams = {{"exercicio", "2023"}, {"Exercicio", "x"}, {"exercicio", "2024"}};
  const TQueryParams params = QueryParamsOf(request);
  EXPECT_EQ(params, (TQueryParams{{"exercicio", "2024"}, {"Exercicio", "x"}}));
}

}  // namespace
}  // namespace vorn::test
