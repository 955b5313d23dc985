// The histogram's buckets count what the exposition format promises ("le": less than or equal),
// and label values that hold the format's own characters are escaped.

#include "Metrics.h"

#include <gtest/gtest.h>

#include <chrono>

namespace vorn::platform {
namespace {

using namespace std::chrono_literals;

TEST(THistogram, BucketsAreCumulativeAndABoundBelongsToItsOwnBucket) {
  constexpr double kBounds[] = {0.01, 0.1, 1};
  THistogram histogram(kBounds);
  for (const auto duration :
       {0ns, std::chrono::nanoseconds(10ms), std::chrono::nanoseconds(11ms),
        std::chrono::nanoseconds(1s), std::chrono::nanoseconds(2s), std::chrono::nanoseconds(-5ms)})
    histogram.Observe(duration);
  const auto snapshot = histogram.Snapshot();
  // 0, 10 ms and a negative time (counted as 0) | 11 ms | 1 s | 2 s beyond every bound.
  EXPECT_EQ(snapshot.Cumulative, (std::vector<std::uint64_t>{3, 4, 5, 6}));
  EXPECT_EQ(snapshot.Count, 6u);
  EXPECT_DOUBLE_EQ(snapshot.SumSeconds, 3.021);
}

TEST(TMetricsText, WritesFamiliesSamplesAndHistogramsInTheTextFormat) {
  constexpr double kBounds[] = {0.5};
  THistogram histogram(kBounds);
  histogram.Observe(250ms);
  TMetricsText text;
  text.Family("x_total", "counter", "Help with a \\ and a\nline break.");
  text.Sample("x_total", {{"path", "a\"b\\c\nd"}, {"kind", "k"}}, 3);
  text.Sample("x_total", 0.25);
  text.Family("y_seconds", "histogram", "Y.");
  text.Histogram("y_seconds", {{"route", "/r"}}, histogram.Snapshot());
  EXPECT_EQ(text.Text(),
            "# HELP x_total Help with a \\\\ and a\\nline break.\n"
            "# TYPE x_total counter\n"
            "x_total{path=\"a\\\"b\\\\c\\nd\",kind=\"k\"} 3\n"
            "x_total 0.25\n"
            "# HELP y_seconds Y.\n"
            "# TYPE y_seconds histogram\n"
            "y_seconds_bucket{route=\"/r\",le=\"0.5\"} 1\n"
            "y_seconds_bucket{route=\"/r\",le=\"+Inf\"} 1\n"
            "y_seconds_sum{route=\"/r\"} 0.25\n"
            "y_seconds_count{route=\"/r\"} 1\n");
}

}  // namespace
}  // namespace vorn::platform
