#pragma once
// Counters, gauges and duration histograms that the request path updates without a lock, and the
// Prometheus text exposition format (0.0.4) they are read out in. Every metric is made at start-up
// by the component that owns it; a scrape reads the atomics as they stand.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorn::platform {

class TCounter {
 public:
  void Add(std::uint64_t AAmount = 1) { FValue.fetch_add(AAmount, std::memory_order_relaxed); }
  std::uint64_t Value() const { return FValue.load(std::memory_order_relaxed); }

 private:
  std::atomic<std::uint64_t> FValue{0};
};

class TGauge {
 public:
  void Add(std::int64_t AAmount) { FValue.fetch_add(AAmount, std::memory_order_relaxed); }
  void Set(std::int64_t AValue) { FValue.store(AValue, std::memory_order_relaxed); }
  std::int64_t Value() const { return FValue.load(std::memory_order_relaxed); }

 private:
  std::atomic<std::int64_t> FValue{0};
};

// The buckets of a histogram as a scrape reads them: cumulative counts per upper bound (the last
// one +Inf), the sum of the observed seconds and their count.
struct THistogramSnapshot {
  std::vector<double> Bounds;
  std::vector<std::uint64_t> Cumulative;  // one more than Bounds: the +Inf bucket
  double SumSeconds = 0;
  std::uint64_t Count = 0;
};

// Durations counted into fixed buckets. A scrape that runs while observations land may see a
// bucket count one ahead of the total; Prometheus tolerates that.
class THistogram {
 public:
  // Upper bounds in seconds, ascending.
  explicit THistogram(std::span<const double> ABounds = kRequestBounds);
  void Observe(std::chrono::nanoseconds ADuration);
  THistogramSnapshot Snapshot() const;
  std::uint64_t Count() const { return FCount.load(std::memory_order_relaxed); }

  // From a millisecond to half a minute: requests, database borrows, outbound calls.
  static constexpr double kRequestBounds[] = {0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1,
                                              0.25,  0.5,    1,     2.5,  5,     10,   30};

 private:
  std::vector<double> FBounds;
  std::unique_ptr<std::atomic<std::uint64_t>[]> FBuckets;  // not cumulative; last: beyond all
  std::atomic<std::uint64_t> FCount{0};
  std::atomic<std::uint64_t> FSumNanoseconds{0};
};

using TLabels = std::initializer_list<std::pair<std::string_view, std::string_view>>;

// The text a scrape answers: each family's HELP and TYPE lines, then its samples.
class TMetricsText {
 public:
  static constexpr std::string_view kContentType = "text/plain; version=0.0.4; charset=utf-8";

  // AType: "counter", "gauge" or "histogram". Call once per family, before its samples.
  void Family(std::string_view AName, std::string_view AType, std::string_view AHelp);
  void Sample(std::string_view AName, TLabels ALabels, double AValue);
  void Sample(std::string_view AName, double AValue) { Sample(AName, {}, AValue); }
  // AName_bucket{...,le="..."}, AName_sum and AName_count.
  void Histogram(std::string_view AName, TLabels ALabels, const THistogramSnapshot& AValue);
  const std::string& Text() const { return FText; }

 private:
  void Labels(TLabels ALabels, std::string_view ALastName = {}, std::string_view ALastValue = {});
  std::string FText;
};

// process_start_time_seconds, process_open_fds, process_resident_memory_bytes of this process.
void WriteProcessMetrics(TMetricsText& AText, std::chrono::system_clock::time_point AStart);

}  // namespace vorn::platform
