/*
 * Checks which of a route's offered media types PreferredMediaType picks for a client's Accept
 * header. The answer is an index into the offered list, so the order in which types are offered
 * settles ties, and no value means the client refuses them all. A table drives the text overload
 * with two offers per row, and a second test passes whole requests, whose Accept headers have to
 * be merged first.
 */
#include "Http.Accept.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vorn::test {
namespace {

using platform::PreferredMediaType;

TEST(HttpAccept, ListsAnswerCsvOnlyWhenAcceptPrefersItAndOtherRoutesRefuseWhatIsNoJson) {
  // kJson and kCsv are positions in the offered list and compare directly with the returned index;
  // -1 is no valid index, so a refusal cannot pass for a choice.
  constexpr int kRefused = -1, kJson = 0, kCsv = 1;
  const struct {
    const char* Accept;
    int List;    // offered application/json, then text/csv
    int Object;  // offered application/json alone
  } cases[] = {
      {"", kJson, kJson},
      {"*/*", kJson, kJson},
      {"application/json", kJson, kJson},
      {"text/csv", kCsv, kRefused},
      {"TEXT/CSV", kCsv, kRefused},
      {"text/csv; charset=utf-8", kCsv, kRefused},
      {"text/*", kCsv, kRefused},
      {"text/csv, application/json", kJson, kJson},  // equal: the route's own order
      {"text/csv, */*", kJson, kJson},
      {"text/csv, application/json;q=0.9", kCsv, kJson},
      {"application/json;q=0.5, text/csv;q=0.8", kCsv, kJson},
      {"text/csv, */*;q=0.1", kCsv, kJson},
      {"text/csv;q=0.5, */*;q=0.1", kCsv, kJson},
      {"application/json;q=0, text/csv", kCsv, kRefused},
      {"*/*;q=0", kRefused, kRefused},
      {"text/csv;q=0", kRefused, kRefused},
      {"text/csv;q=0, */*", kJson, kJson},  // the named range wins over "*/*" for its type
      {"application/*", kJson, kJson},
      {"application/*;q=0.2, text/*;q=0.3", kCsv, kJson},
      {"text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8", kJson, kJson},
      {"application/xml", kRefused, kRefused},
      {"text/csv;q=2", kJson, kJson},  // malformed q-value: no element left
      {"text/csv;q=0.1234, text/html", kRefused, kRefused},
      {"csv", kJson, kJson},  // no media range
      {" text/csv ; q=0.9 , application/json ; q=0.8 ", kCsv, kJson},
      {"text/csv;header=present;q=1.000", kCsv, kRefused},
  };
  const auto chosen = [](const char* AAccept, std::vector<std::string_view> AOffered) {
    const std::optional<std::size_t> index = PreferredMediaType(AAccept, AOffered);
    return index ? static_cast<int>(*index) : kRefused;
  };
  for (const auto& c : cases) {
    EXPECT_EQ(chosen(c.Accept, {"application/json", "text/csv"}), c.List) << c.Accept;
    EXPECT_EQ(chosen(c.Accept, {"application/json"}), c.Object) << c.Accept;
  }
}

TEST(HttpAccept, SeveralAcceptHeadersCountAsOneList) {
  platform::THttpRequest request;
  // CSV wins with 0.9 against 0.1, so index 1 comes back; reading only the second header would
  // leave JSON alone and give 0.
  request.Headers = {{"accept", "text/csv;q=0.9"}, {"Accept", "application/json;q=0.1"}};
  EXPECT_EQ(PreferredMediaType(request, {"application/json", "text/csv"}), 1u);
  // Without an Accept header the first offered type is taken.
  EXPECT_EQ(PreferredMediaType(platform::THttpRequest{}, {"application/json", "text/csv"}), 0u);
}

}  // namespace
}  // namespace vorn::test
